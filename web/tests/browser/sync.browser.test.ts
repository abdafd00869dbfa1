import { mkdir } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { buildSettings } from "../../src/config/buildSettings";
import { seedStorage, startChromium, type BrowserSession } from "./support/browserSession";
import { startGameServer, type GameServer } from "./support/gameServer";
import { serveBuiltPage, type RunningServer } from "./support/servers";

const origin = new URL(buildSettings.serverOrigin).origin;
const artifacts = process.env.POMIZELL_WEB_ARTIFACTS ?? join(tmpdir(), "pomizell-web-artifacts");
const todoKey = "pomizell-desktop:todos:v1";
const memoKey = "pomizell-desktop:memos:v1";
const historyKey = "pomizell.alert-history.v1";
const unreadableMemos = '[{"id":"memo-1","text":"지우면 안 되는 메모","color":"mint"';

let session: BrowserSession;
let built: RunningServer;
let server: GameServer;

// A snapshot with no rooms, schedule, video or stream, so that only the to-dos make alerts.
const quietSnapshot = {
  lastSuccessfulSync: 1_767_225_600_000,
  generatedAt: 1_767_225_600_000,
  onAir: { generatedAt: 1_767_225_600_000, games: {} },
  desktopAlert: { announcement: null },
  youtube: {
    channelId: buildSettings.videoChannelId,
    latestVideo: null,
    live: { isLive: false, video: null },
  },
};

beforeAll(async () => {
  [built, server, session] = await Promise.all([
    serveBuiltPage(),
    startGameServer(),
    startChromium(),
  ]);
  await server.serve(session.context, origin);
  await server.send("POST", "/__control/sequences", {
    sequences: [
      {
        method: "GET",
        path: "/api/pomizell/desktop-snapshot",
        answers: [{ json: quietSnapshot }],
      },
    ],
  });
});

// The clock is the context's: a test that stood it still leaves it running for the next.
afterEach(() => session.context.clock.resume().catch(() => undefined));

afterAll(async () => {
  await Promise.all([session?.close(), built?.close(), server?.close()]);
});

interface StoredAlert {
  id: string;
  createdAt: number;
  readAt: number | null;
}

function storedAlerts(page: Page): Promise<StoredAlert[]> {
  return page.evaluate(
    (key) => JSON.parse(localStorage.getItem(key) ?? '{"alerts":[]}').alerts,
    historyKey,
  );
}

async function snapshotsServed(): Promise<number> {
  const answer = await server.send("GET", "/__control/sequences");
  const sequences = JSON.parse(answer.body.toString("utf8")) as { served: number }[];
  return sequences[0]?.served ?? 0;
}

describe("the built page's sync against the fake game server", () => {
  it("turns two overdue to-dos into two alerts at once, announces nothing again after a reload and keeps an unreadable memo list", async () => {
    const page = await session.context.newPage();
    const now = Date.now();
    const todo = (id: string, title: string, dueAt: number) => ({
      id,
      title,
      dueAt,
      completed: false,
      createdAt: now - 600_000,
      updatedAt: now - 600_000,
      completedAt: null,
      repeat: "none",
      notifiedAt: null,
    });
    const later = todo("later", "화분에 물 주기", now - 60_000);
    const earlier = todo("earlier", "편지 부치기", now - 120_000);
    await seedStorage(page, built.url, {
      [todoKey]: JSON.stringify([later, earlier]),
      [memoKey]: unreadableMemos,
    });

    // The page's clock stands still at `now`: no timer of the page can fire, so both reminders
    // must come from the check the page makes as it starts.
    await page.clock.install({ time: now - 1_000 });
    await page.clock.pauseAt(now);
    await page.goto(`${built.url}/`);
    await page.waitForFunction(
      (key) => (JSON.parse(localStorage.getItem(key) ?? '{"alerts":[]}').alerts ?? []).length >= 2,
      historyKey,
      { timeout: 5_000 },
    );
    const alerts = await storedAlerts(page);
    // Newest first: the earlier to-do was announced first.
    expect(alerts.map((alert) => alert.id)).toEqual([
      `todo-later-${later.dueAt}`,
      `todo-earlier-${earlier.dueAt}`,
    ]);
    expect(alerts.map((alert) => alert.createdAt)).toEqual([now, now]);
    await page.getByText("할 일 있어!").waitFor();
    await mkdir(artifacts, { recursive: true });
    await page.screenshot({ path: join(artifacts, "web-due-todos.png") });

    const stored = await page.evaluate(
      ({ todos, memos }) => ({
        notified: JSON.parse(localStorage.getItem(todos) ?? "[]").map(
          (item: { notifiedAt: number | null }) => item.notifiedAt,
        ),
        memos: localStorage.getItem(memos),
        recovery: localStorage.getItem(`${memos}:recovery`),
      }),
      { todos: todoKey, memos: memoKey },
    );
    expect(stored.notified.every((time: number | null) => typeof time === "number")).toBe(true);
    expect(stored.memos).toBe(unreadableMemos);
    expect(stored.recovery).toBeNull();

    // From here the clock runs again, so that the page polls the server as it starts.
    await page.clock.resume();
    const servedBefore = await snapshotsServed();
    await page.reload();
    await expect.poll(snapshotsServed, { timeout: 5_000 }).toBeGreaterThan(servedBefore);
    // Whatever timers the page set as it started fire, and the reminders still stay quiet.
    await page.clock.runFor(2_100);
    expect(await storedAlerts(page)).toEqual(alerts);
    expect(await page.evaluate((key) => localStorage.getItem(key), memoKey)).toBe(unreadableMemos);
    await page.close();
  });

  it("follows a scripted room lookup across two snapshot polls: a count alert, then the late code without a second alert", async () => {
    const generatedAt = "2026-06-10T03:00:00.000Z";
    const oneRoom = {
      ...quietSnapshot,
      onAir: { generatedAt, games: { "pomi-dash": { roomCount: 1, online: true } } },
    };
    await server.send("POST", "/__control/sequences", {
      sequences: [
        { method: "GET", path: "/api/pomizell/desktop-snapshot", answers: [{ json: oneRoom }] },
        {
          method: "GET",
          path: "/api/games/pomi-dash/room",
          query: "view=overlay",
          answers: [{ status: 503, json: { error: "busy" } }, { json: { roomCode: "qwe789 " } }],
        },
      ],
    });
    const page = await session.context.newPage();
    await seedStorage(page, built.url, {});
    await page.clock.install();
    await page.goto(`${built.url}/`);
    const memory = () =>
      page.evaluate(() => JSON.parse(localStorage.getItem("pomizell-desktop:runtime:v1") ?? "{}"));
    await expect
      .poll(async () => (await memory()).onAirSeenRoomCodes, { timeout: 5_000 })
      .toEqual({
        "pomi-dash": ["count:1"],
      });
    const first = await storedAlerts(page);
    expect(first.map((alert) => alert.id)).toEqual([`room-pomi-dash-${generatedAt}-1`]);
    expect(first[0]).not.toHaveProperty("action.roomCode");
    await page.getByText("새 게임방이 열렸어!").waitFor();
    await page.screenshot({ path: join(artifacts, "web-room-alert.png") });

    await page.clock.fastForward(60_000);
    await expect
      .poll(async () => (await memory()).onAirSeenRoomCodes, { timeout: 5_000 })
      .toEqual({
        "pomi-dash": ["QWE789"],
      });
    expect(await storedAlerts(page)).toEqual(first);
    await page.close();
  });
});
