import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { isValidAlert, type Alert } from "../alerts/alert";
import {
  alertHistoryStorageKey,
  loadAlertHistory,
  serializeAlertHistory,
} from "../alerts/alertHistory";
import { storedId } from "../alerts/storedId";
import { relayedGameId } from "../server/partnerGames";
import { parseReplyState, type ReplyState } from "../server/replyState";
import { ServerRequestError } from "../server/serverRequest";
import { defaultSettings, type NotificationCategory, type Settings } from "../settings/settings";
import { MemoryStorage } from "../testing/fakeHost";
import type { TodoItem } from "../todos/todoStore";
import { markTodosReminded } from "./dueTodoRule";
import { createAlertHistoryCell } from "./recordAlert";
import {
  createRuntimeMemoryCell,
  normalizeRuntimeMemory,
  type RuntimeMemory,
} from "./runtimeMemory";
import { readLastSuccessfulSync, readSnapshotRooms } from "./snapshotRules";
import { createSyncTasks, type SyncServer } from "./syncEngine";

const start = new Date(2026, 5, 10, 12, 0).getTime();
const channelId = "UCchannel";
const generatedAt = "2026-06-10T03:00:00.000Z";

interface Game {
  roomCount?: unknown;
  online?: unknown;
}

interface Link {
  id: string;
  title: string;
  url: string;
}

function snapshot(
  options: {
    games?: Record<string, Game>;
    announcement?: Link | null;
    video?: Link | null;
    live?: Link | null;
    channel?: string;
    generatedAt?: string;
  } = {},
): unknown {
  return {
    lastSuccessfulSync: start,
    generatedAt: "outer",
    onAir: { generatedAt: options.generatedAt ?? generatedAt, games: options.games ?? {} },
    desktopAlert: { announcement: options.announcement ?? null },
    youtube: {
      channelId: options.channel ?? channelId,
      latestVideo: options.video ?? null,
      live: { isLive: Boolean(options.live), video: options.live ?? null },
    },
  };
}

type Lookup = string | null | Error;

/** Answers in the order given; each pass takes the next snapshot and each game's next lookup. */
function scriptedServer(script: {
  snapshots?: unknown[];
  lookups?: Record<string, Lookup[]>;
  replies?: ReplyState[];
}) {
  const asked: string[] = [];
  const server: SyncServer = {
    fetchDesktopSnapshot: async () => {
      const next = script.snapshots?.shift();
      if (next === undefined) throw new ServerRequestError("no snapshot");
      return next;
    },
    lookupOpenRoom: async (gameId) => {
      asked.push(gameId);
      const next = script.lookups?.[gameId]?.shift() ?? null;
      if (next instanceof Error) throw next;
      return next;
    },
    checkReply: async () => {
      const next = script.replies?.shift();
      if (!next) throw new ServerRequestError("no reply");
      return next;
    },
  };
  return { server, asked };
}

function harness(
  script: Parameters<typeof scriptedServer>[0] = {},
  memory: RuntimeMemory = {},
  storage = new MemoryStorage(),
) {
  const clock = { now: start };
  const settings: Settings = defaultSettings();
  const history = createAlertHistoryCell(storage, () => clock.now);
  const memoryCell = createRuntimeMemoryCell(storage, memory);
  const notified: string[] = [];
  const shown = { active: null as Alert | null, withdrawn: [] as Alert[] };
  const lastSync: number[] = [];
  const state = { todos: [] as TodoItem[], listWrites: 0 };
  const { server, asked } = scriptedServer(script);
  const tasks = createSyncTasks(
    {
      settings: () => settings,
      todos: () => state.todos,
      markTodosNotified: (reminders, now) => {
        state.todos = markTodosReminded(state.todos, reminders, now);
        state.listWrites += 1;
      },
      history,
      memory: memoryCell,
      server,
      notify: (_title, _body, _allowed, id) => notified.push(id),
      now: () => clock.now,
      channelId,
      onLastSync: (time) => lastSync.push(time),
      withdrawActiveAlert: (test) => {
        if (shown.active && test(shown.active)) shown.withdrawn.push(shown.active);
      },
    },
    () => true,
  );
  const ids = () => history.get().map((alert) => alert.id);
  const switchCategory = (category: NotificationCategory, on: boolean) => {
    settings.notificationCategories[category] = on;
  };
  return {
    tasks,
    storage,
    history,
    memory: memoryCell,
    notified,
    shown,
    lastSync,
    state,
    asked,
    clock,
    ids,
    switchCategory,
  };
}

const dash = "pomi-dash";
const online = (roomCount: number): Game => ({ roomCount, online: true });

describe("snapshot readers", () => {
  it.each([
    [{ lastSuccessfulSync: 1_700_000_000_000 }, 1_700_000_000_000],
    [{ lastSuccessfulSync: "2026-06-10T03:00:00.000Z" }, Date.parse("2026-06-10T03:00:00.000Z")],
    [{ lastSuccessfulSync: "어제" }, null],
    [{ lastSuccessfulSync: Number.NaN }, null],
    [{}, null],
  ])("the last sync time of %j is %s", (answer, expected) => {
    expect(readLastSuccessfulSync(answer)).toBe(expected);
  });

  it.each([
    [{ generatedAt: "inner", games: {} }, "outer", "inner"],
    [{ games: {} }, 42, "42"],
    [{ games: {} }, undefined, null],
  ])("the generation time of onAir %j beside %j is %j", (onAir, generatedAt, expected) => {
    expect(readSnapshotRooms({ onAir, generatedAt }).generatedAt).toBe(expected);
  });

  it.each([{}, { onAir: {} }, { onAir: { games: [] } }, null, []])(
    "the rooms of %j fail the pass",
    (answer) => {
      expect(() => readSnapshotRooms(answer)).toThrow(ServerRequestError);
    },
  );
});

describe("the snapshot task: game rooms", () => {
  it("announces a first room by its code once, and remembers the code", async () => {
    const h = harness({
      snapshots: [
        snapshot({ games: { [dash]: online(1) } }),
        snapshot({ games: { [dash]: online(1) } }),
      ],
      lookups: { [dash]: ["ABC123", "ABC123"] },
    });
    await h.tasks.runSnapshotTask();
    expect(h.history.get()).toMatchObject([
      {
        id: "room-pomi-dash-ABC123",
        kind: "game_room",
        title: "오릴룬 새 게임방!",
        body: "포미 대시 새 게임방이 열렸어!",
        action: { type: "join-game", gameId: dash, roomCode: "ABC123" },
      },
    ]);
    expect(h.memory.get().onAirSeenRoomCodes).toEqual({ [dash]: ["ABC123"] });
    expect(h.lastSync).toEqual([start]);
    await h.tasks.runSnapshotTask();
    expect(h.ids()).toEqual(["room-pomi-dash-ABC123"]);
    expect(h.notified).toEqual(["room-pomi-dash-ABC123"]);
  });

  it("announces a rising count with a code already seen under the generation time", async () => {
    const h = harness(
      { snapshots: [snapshot({ games: { [dash]: online(2) } })], lookups: { [dash]: ["ABC123"] } },
      { onAirRooms: { [dash]: 1 }, onAirSeenRoomCodes: { [dash]: ["ABC123"] } },
    );
    await h.tasks.runSnapshotTask();
    expect(h.history.get()).toMatchObject([
      { id: `room-pomi-dash-${generatedAt}-2`, action: { roomCode: "ABC123" } },
    ]);
  });

  it.each([
    ["the code the next pass", [null, "QWE789"], ["count:1"], ["QWE789"], []],
    [
      "the code two passes later",
      [null, null, "QWE789"],
      ["count:1"],
      [],
      ["room-pomi-dash-QWE789"],
    ],
  ])(
    "after a failed lookup counts with a marker; with %s",
    async (_, codes, firstList, secondList, laterIds) => {
      const passes = codes.length;
      const h = harness({
        snapshots: Array.from({ length: passes }, () => snapshot({ games: { [dash]: online(1) } })),
        lookups: { [dash]: codes.map((code) => code ?? new Error("lookup failed")) },
      });
      await h.tasks.runSnapshotTask();
      const first = h.history.get()[0];
      expect(first?.id).toBe(`room-pomi-dash-${generatedAt}-1`);
      expect(first?.action).toEqual({ type: "join-game", gameId: dash });
      expect(h.memory.get().onAirSeenRoomCodes?.[dash]).toEqual(firstList);
      await h.tasks.runSnapshotTask();
      expect(h.memory.get().onAirSeenRoomCodes?.[dash]).toEqual(secondList);
      for (let pass = 2; pass < passes; pass += 1) await h.tasks.runSnapshotTask();
      expect(h.ids().slice(0, -1)).toEqual(laterIds);
    },
  );

  it("stores the count of a game outside the partner list without looking it up", async () => {
    const h = harness({
      snapshots: [snapshot({ games: { "other-game": online(3), [dash]: online(0) } })],
    });
    await h.tasks.runSnapshotTask();
    expect(h.asked).toEqual([dash]);
    expect(h.ids()).toEqual([]);
    expect(h.memory.get().onAirRooms).toEqual({ "other-game": 3, [dash]: 0 });
  });

  it("looks the offline relayed game up at once, then at most every five minutes", async () => {
    const offline = { [relayedGameId]: { roomCount: 0, online: false } };
    const h = harness({
      snapshots: Array.from({ length: 4 }, () => snapshot({ games: offline })),
      lookups: { [relayedGameId]: ["XYZ789", "XYZ789"] },
    });
    await h.tasks.runSnapshotTask();
    expect(h.asked).toEqual([relayedGameId]);
    expect(h.memory.get().onAirRooms).toEqual({ [relayedGameId]: 1 });
    expect(h.ids()).toEqual([`room-${relayedGameId}-XYZ789`]);

    h.clock.now += 299_999;
    await h.tasks.runSnapshotTask();
    expect(h.asked).toHaveLength(1);
    expect(h.memory.get().onAirRooms).toEqual({ [relayedGameId]: 1 });

    h.clock.now += 1;
    await h.tasks.runSnapshotTask();
    expect(h.asked).toHaveLength(2);
    expect(h.ids()).toHaveLength(1);
  });

  it("an offline relayed game's rising count with a seen code gives no count alert", async () => {
    const h = harness(
      {
        snapshots: [snapshot({ games: { [relayedGameId]: { roomCount: 2, online: false } } })],
        lookups: { [relayedGameId]: ["XYZ789"] },
      },
      { onAirRooms: { [relayedGameId]: 1 }, onAirSeenRoomCodes: { [relayedGameId]: ["XYZ789"] } },
    );
    await h.tasks.runSnapshotTask();
    expect(h.ids()).toEqual([]);
    expect(h.memory.get().onAirRooms).toEqual({ [relayedGameId]: 2 });
  });
});

describe("the snapshot task: schedule, videos and the live stream", () => {
  const plan = {
    id: "schedule-2026-24",
    title: "이번 주 계획",
    url: "https://orilune.example/plan",
  };
  const video = (id: string) => ({
    id,
    title: `영상 ${id}`,
    url: `https://video.example/watch?v=${id}`,
  });

  it("removes the schedule alert with the announcement and announces it again when it returns", async () => {
    const h = harness({
      snapshots: [snapshot({ announcement: plan }), snapshot(), snapshot({ announcement: plan })],
    });
    await h.tasks.runSnapshotTask();
    expect(h.history.get()).toMatchObject([
      {
        id: plan.id,
        kind: "weekly_schedule",
        title: "이번 주 방송 계획표가 도착했어!",
        body: "이번 주 계획",
        action: { type: "open-url", url: plan.url },
      },
    ]);
    expect(h.memory.get().lastAnnouncementId).toBe(plan.id);

    h.shown.active = h.history.get()[0] ?? null;
    await h.tasks.runSnapshotTask();
    expect(h.ids()).toEqual([]);
    expect(h.shown.withdrawn.map((alert) => alert.id)).toEqual([plan.id]);
    expect(h.memory.get()).not.toHaveProperty("lastAnnouncementId");

    await h.tasks.runSnapshotTask();
    expect(h.ids()).toEqual([plan.id]);
    expect(h.notified).toEqual([plan.id, plan.id]);
  });

  it.each([240, 241, 1_000])(
    "keeps the alert of an announcement whose id is %i units long over three snapshots",
    async (length) => {
      const long = { ...plan, id: "p".repeat(length) };
      const h = harness({ snapshots: [1, 2, 3].map(() => snapshot({ announcement: long })) });
      await h.tasks.runSnapshotTask();
      h.shown.active = h.history.get()[0] ?? null;
      await h.tasks.runSnapshotTask();
      await h.tasks.runSnapshotTask();
      expect(h.ids()).toEqual([storedId(long.id)]);
      expect(h.notified).toHaveLength(1);
      expect(h.memory.get().lastAnnouncementId).toBe(storedId(long.id));
      expect(h.shown.withdrawn).toEqual([]);
    },
  );

  it("keeps an announcement's alert that an earlier version stored under the cut id", async () => {
    const long = { ...plan, id: "p".repeat(300) };
    const storage = new MemoryStorage();
    const earlier = {
      id: "p".repeat(240),
      kind: "weekly_schedule",
      title: "이번 주 방송 계획표가 도착했어!",
      body: plan.title,
      readAt: null,
    };
    storage.setItem(
      alertHistoryStorageKey,
      serializeAlertHistory([{ ...earlier, createdAt: start }], start),
    );
    const h = harness(
      { snapshots: [snapshot({ announcement: long })] },
      { lastAnnouncementId: long.id },
      storage,
    );
    await h.tasks.runSnapshotTask();
    expect(h.ids()).toEqual(["p".repeat(240)]);
    expect(h.notified).toEqual([]);
  });

  // Each event's id is 300 units long, its first 240 the same as the one before it.
  const shared = "s".repeat(240);
  const long = (tail: string) => (shared + tail).padEnd(300, tail);
  it.each<[string, RuntimeMemory, unknown[], Record<string, Lookup[]>]>([
    [
      "an announcement",
      {},
      [
        snapshot({ announcement: { ...plan, id: long("a"), url: "https://orilune.example/a" } }),
        snapshot({ announcement: { ...plan, id: long("b"), url: "https://orilune.example/b" } }),
      ],
      {},
    ],
    [
      "a room counted under the same long generation time",
      {},
      [
        snapshot({ generatedAt: "g".repeat(300), games: { [dash]: online(1) } }),
        snapshot({ generatedAt: "g".repeat(300), games: { [dash]: online(2) } }),
      ],
      { [dash]: [null, null] },
    ],
    [
      "a video",
      { lastYoutubeVideoId: "v0", lastYoutubeVideoChannelId: channelId },
      [snapshot({ video: video(long("a")) }), snapshot({ video: video(long("b")) })],
      {},
    ],
  ])(
    "announces %s whose id shares its first 240 units with the one before",
    async (_, memory, snapshots, lookups) => {
      const h = harness({ snapshots, lookups }, memory);
      await h.tasks.runSnapshotTask();
      await h.tasks.runSnapshotTask();
      expect(h.notified).toHaveLength(2);
      expect(new Set(h.notified).size).toBe(2);
      const stored = loadAlertHistory(h.storage, start).map((alert) => alert.id);
      expect(stored).toContain(h.notified[1]);
      expect(stored.every((id) => id.length <= 240)).toBe(true);
      const latest = h.history.get().find((alert) => alert.id === h.notified[1]);
      if (latest?.kind === "weekly_schedule") {
        expect(h.ids()).toEqual([latest.id]);
        expect(latest.action).toEqual({ type: "open-url", url: "https://orilune.example/b" });
      }
    },
  );

  it("remembers the first video silently and never announces a video while the category is off", async () => {
    const h = harness({
      snapshots: [
        snapshot({ video: video("v1") }),
        snapshot({ video: video("v2") }),
        snapshot({ video: video("v3") }),
      ],
    });
    await h.tasks.runSnapshotTask();
    expect(h.ids()).toEqual([]);
    h.switchCategory("video", false);
    await h.tasks.runSnapshotTask();
    expect(h.memory.get()).toMatchObject({
      lastYoutubeVideoId: "v2",
      lastYoutubeVideoChannelId: channelId,
    });
    h.switchCategory("video", true);
    await h.tasks.runSnapshotTask();
    expect(h.ids()).toEqual(["youtube-v3"]);
  });

  it("gives only the live alert for a new video that is the live stream", async () => {
    const h = harness(
      { snapshots: [snapshot({ video: video("v2"), live: video("v2") })] },
      {
        lastYoutubeVideoId: "v1",
        lastYoutubeVideoChannelId: channelId,
      },
    );
    await h.tasks.runSnapshotTask();
    expect(h.history.get()).toMatchObject([
      { id: "youtube-live-v2", kind: "live", title: "포미 LIVE ON", body: "영상 v2" },
    ]);
    expect(h.memory.get()).toMatchObject({
      lastYoutubeVideoId: "v2",
      lastYoutubeLiveVideoId: "v2",
      lastYoutubeLiveChannelId: channelId,
    });
  });

  it("for another channel marks live alerts read and leaves the video keys", async () => {
    const h = harness({
      snapshots: [
        snapshot({ live: video("l1") }),
        snapshot({ channel: "UCother", video: video("x") }),
      ],
    });
    await h.tasks.runSnapshotTask();
    expect(h.history.get()[0]?.readAt).toBeNull();
    h.shown.active = h.history.get()[0] ?? null;
    h.clock.now += 60_000;
    await h.tasks.runSnapshotTask();
    expect(h.history.get()[0]?.readAt).toBe(h.clock.now);
    expect(h.shown.withdrawn.map((alert) => alert.kind)).toEqual(["live"]);
    expect(h.memory.get()).not.toHaveProperty("lastYoutubeVideoId");
  });

  it("keeps the steps before a missing field and fails the task", async () => {
    const broken = snapshot({ games: { [dash]: online(1) }, announcement: plan }) as Record<
      string,
      unknown
    >;
    delete broken.youtube;
    const h = harness({ snapshots: [broken], lookups: { [dash]: ["ABC123"] } });
    await expect(h.tasks.runSnapshotTask()).rejects.toThrow("서버 응답 형식이 올바르지 않아요.");
    expect(h.ids().sort()).toEqual(["room-pomi-dash-ABC123", plan.id].sort());
  });

  it("never throws anything but a server error and keeps memory and history valid, whatever the answer", async () => {
    // Shallow junk reaches every type check a deep value would, at a small part of the cost.
    const junk = fc.jsonValue({ maxDepth: 2 });
    const game = fc.record(
      {
        roomCount: fc.oneof(fc.integer({ min: -2, max: 30 }), junk),
        online: fc.oneof(fc.boolean(), junk),
      },
      { requiredKeys: [] },
    );
    const link = fc.oneof(
      fc.constant(null),
      fc.record(
        {
          id: fc.oneof(fc.string(), junk),
          title: fc.string(),
          url: fc.oneof(fc.webUrl(), fc.string()),
        },
        { requiredKeys: [] },
      ),
    );
    const answer = fc.oneof(
      junk,
      fc.record(
        {
          lastSuccessfulSync: junk,
          onAir: fc.record(
            {
              generatedAt: junk,
              games: fc.dictionary(
                fc.constantFrom(dash, relayedGameId, "star-quiz", "x", "__proto__"),
                fc.oneof(game, junk),
              ),
            },
            { requiredKeys: [] },
          ),
          desktopAlert: fc.record({ announcement: link }, { requiredKeys: [] }),
          youtube: fc.record(
            {
              channelId: fc.constantFrom(channelId, "other"),
              latestVideo: link,
              live: fc.record({ isLive: junk, video: link }, { requiredKeys: [] }),
            },
            { requiredKeys: [] },
          ),
        },
        { requiredKeys: [] },
      ),
    );
    const code = fc.oneof(
      fc.constant(null),
      fc.constantFrom("ABC123", "QWE789"),
      fc.constant(new Error("down")),
    );
    await fc.assert(
      fc.asyncProperty(
        fc.array(answer, { minLength: 1, maxLength: 3 }),
        fc.array(code, { maxLength: 6 }),
        async (answers, codes) => {
          const h = harness({
            snapshots: [...answers],
            lookups: { [dash]: [...codes], [relayedGameId]: [...codes] },
          });
          for (const _ of answers) {
            await h.tasks.runSnapshotTask().catch((error: unknown) => {
              expect(error).toBeInstanceOf(ServerRequestError);
            });
          }
          expect(h.history.get().every(isValidAlert)).toBe(true);
          expect(normalizeRuntimeMemory(JSON.parse(JSON.stringify(h.memory.get())))).toEqual(
            h.memory.get(),
          );
        },
      ),
      { numRuns: 150 },
    );
  });
});

describe("the reply task", () => {
  const reply = (eventId: string): ReplyState => ({
    state: "reply",
    eventId,
    arrivedAt: start - 5,
    reply: "안녕",
  });

  it("announces a reply once and remembers its event", async () => {
    const h = harness({
      replies: [{ state: "waiting", expiresAt: start }, reply("e1"), reply("e1")],
    });
    await h.tasks.runReplyTask("123456");
    expect(h.ids()).toEqual([]);
    await h.tasks.runReplyTask("123456");
    await h.tasks.runReplyTask("123456");
    expect(h.history.get()).toMatchObject([
      {
        id: "reply-e1",
        kind: "reply",
        title: "문자 답장이 왔어!",
        body: "답장 내용을 확인해 줘!",
        action: { type: "open-reply" },
      },
    ]);
    expect(h.memory.get()).toEqual({ lastReplyEventId: "e1", lastReplyArrivedAt: start - 5 });
  });

  it("records nothing for the event already announced before a restart", async () => {
    const h = harness({ replies: [reply("e1")] }, { lastReplyEventId: "e1" });
    await h.tasks.runReplyTask("123456");
    expect(h.ids()).toEqual([]);
  });

  it("never records an invalid alert or a memory outside its type, whatever the server answers", async () => {
    await fc.assert(
      fc.asyncProperty(fc.jsonValue(), async (answer) => {
        let state: ReplyState;
        try {
          state = parseReplyState(answer, start);
        } catch (error) {
          expect(error).toBeInstanceOf(ServerRequestError);
          return;
        }
        const h = harness({ replies: [state] });
        await h.tasks.runReplyTask("123456");
        expect(h.history.get().every(isValidAlert)).toBe(true);
        expect(normalizeRuntimeMemory(h.memory.get())).toEqual(h.memory.get());
      }),
    );
  });
});

describe("the due-to-do check", () => {
  function todo(id: string, dueAt: number, fields: Partial<TodoItem> = {}): TodoItem {
    return {
      id,
      title: `할 일 ${id}`,
      dueAt,
      completed: false,
      createdAt: 0,
      updatedAt: 0,
      completedAt: null,
      repeat: "none",
      notifiedAt: null,
      ...fields,
    };
  }

  it("records every due to-do in one run, the earliest first, notifies the newest first, and marks them with one list write", () => {
    const h = harness();
    const minute = start - 10 * 60_000;
    h.state.todos = [
      todo("later", minute + 30_000),
      todo("sooner", minute),
      todo("future", start + 1),
    ];
    expect(h.tasks.checkDueTodos()).toBe(2);
    expect(h.tasks.checkDueTodos()).toBe(0);
    expect(h.notified).toEqual([`todo-later-${minute + 30_000}`, `todo-sooner-${minute}`]);
    expect(h.history.get()[0]).toMatchObject({
      kind: "todo",
      title: "포미젤 할 일 알림",
      body: "할 일 later",
      action: { type: "complete-todo", taskId: "later", dueAt: minute + 30_000 },
    });
    expect(h.state.todos.map((t) => t.notifiedAt)).toEqual([start, start, null]);
    expect(h.state.listWrites).toBe(1);
  });

  it("of 500 due to-dos notifies at most the history's 100, each an alert it stored", () => {
    const h = harness();
    h.state.todos = Array.from({ length: 500 }, (_, index) =>
      todo(`t${index}`, start - 500 + index),
    );
    expect(h.tasks.checkDueTodos()).toBe(100);
    const stored = loadAlertHistory(h.storage, start).map((alert) => alert.id);
    expect(stored).toHaveLength(100);
    expect(h.notified).toEqual(stored);
    expect(h.notified[0]).toBe(`todo-t499-${start - 1}`);
    expect(h.state.todos.every((t) => t.notifiedAt === start)).toBe(true);
    expect(h.tasks.checkDueTodos()).toBe(0);
    expect(h.notified).toHaveLength(100);
  });

  it("leaves a to-do unmarked while the category is off", () => {
    const h = harness();
    h.state.todos = [todo("a", start - 1)];
    h.switchCategory("todo", false);
    expect(h.tasks.checkDueTodos()).toBe(0);
    expect(h.state.todos[0]?.notifiedAt).toBeNull();
    h.switchCategory("todo", true);
    expect(h.tasks.checkDueTodos()).toBe(1);
  });

  it("marks a due to-do whose alert was already recorded, without announcing it again", () => {
    const h = harness();
    h.state.todos = [todo("a", start - 2), todo("b", start - 1)];
    h.tasks.checkDueTodos();
    h.state.todos = [todo("a", start - 2), h.state.todos[1]!];
    h.tasks.checkDueTodos();
    expect(h.state.todos.map((t) => t.notifiedAt)).toEqual([start, start]);
    expect(h.tasks.checkDueTodos()).toBe(0);
    expect(h.notified).toEqual([`todo-b-${start - 1}`, `todo-a-${start - 2}`]);
  });
});
