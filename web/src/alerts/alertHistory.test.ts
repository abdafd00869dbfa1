import { describe, expect, it } from "vitest";
import { partnerGameIds } from "../server/partnerGames";
import { MemoryStorage } from "../testing/fakeHost";
import { isValidAlert, type Alert } from "./alert";
import {
  addAlert,
  alertHistoryStorageKey,
  alertRetentionMs,
  clearAlerts,
  countUnreadAlerts,
  loadAlertHistory,
  markAlertRead,
  parseAlertHistory,
  pickActiveAlert,
  pruneAlerts,
  removeAlert,
  saveAlertHistory,
  serializeAlertHistory,
  tryAddAlert,
} from "./alertHistory";

const now = 1_700_000_000_000;
const game = partnerGameIds[0] ?? "";

function alert(overrides: Partial<Alert> = {}): Alert {
  return {
    id: "a-1",
    kind: "other",
    title: "제목",
    body: "",
    createdAt: now - 1_000,
    readAt: null,
    ...overrides,
  };
}

describe("isValidAlert", () => {
  it.each([
    ["a plain alert", {}, true],
    ["an id of 240 units", { id: "x".repeat(240) }, true],
    ["an id of 241 units", { id: "x".repeat(241) }, false],
    ["an id of blanks", { id: "   " }, false],
    ["an empty id", { id: "" }, false],
    ["a title of 160 units", { title: "가".repeat(160) }, true],
    ["a title of 161 units", { title: "가".repeat(161) }, false],
    ["a title of spaces", { title: "  \u3000 " }, false],
    ["a body of 1,000 units", { body: "b".repeat(1000) }, true],
    ["a body of 1,001 units", { body: "b".repeat(1001) }, false],
    ["an unknown kind", { kind: "news" }, false],
    ["a negative creation time", { createdAt: -1 }, false],
    ["a read time", { readAt: 5 }, true],
    ["an infinite read time", { readAt: Number.POSITIVE_INFINITY }, false],
    ["open-reply", { action: { type: "open-reply" } }, true],
    [
      "join-game with a code",
      { action: { type: "join-game", gameId: game, roomCode: "AB12CD" } },
      true,
    ],
    ["join-game without a code", { action: { type: "join-game", gameId: game } }, true],
    [
      "join-game with a lower-case code",
      { action: { type: "join-game", gameId: game, roomCode: "ab12cd" } },
      false,
    ],
    ["join-game of another game", { action: { type: "join-game", gameId: "elsewhere" } }, false],
    ["complete-todo", { action: { type: "complete-todo", taskId: "t1", dueAt: 0 } }, true],
    ["complete-todo with a blank task", { action: { type: "complete-todo", taskId: " " } }, false],
    [
      "complete-todo with a long task",
      { action: { type: "complete-todo", taskId: "t".repeat(201) } },
      false,
    ],
    [
      "complete-todo with a negative due time",
      { action: { type: "complete-todo", taskId: "t", dueAt: -1 } },
      false,
    ],
    ["open-url https", { action: { type: "open-url", url: "https://orilune.example/a" } }, true],
    ["open-url http", { action: { type: "open-url", url: "http://orilune.example/a" } }, true],
    ["open-url javascript", { action: { type: "open-url", url: "javascript:alert(1)" } }, false],
    ["open-url relative", { action: { type: "open-url", url: "/pomizell" } }, false],
    [
      "open-url too long",
      { action: { type: "open-url", url: `https://a.example/${"p".repeat(2040)}` } },
      false,
    ],
    ["an unknown action", { action: { type: "dance" } }, false],
    ["a null action", { action: null }, false],
    ["extra keys", { source: "server", action: { type: "open-reply", note: 1 } }, true],
  ])("%s: %s", (_name, overrides, expected) => {
    expect(isValidAlert({ ...alert(), ...overrides })).toBe(expected);
  });
});

describe("pruneAlerts", () => {
  it.each([
    ["exactly seven days old", now - alertRetentionMs, 1],
    ["a millisecond older", now - alertRetentionMs - 1, 0],
    ["a millisecond in the future", now + 1, 1],
    ["a day in the future", now + 86_400_000, 1],
    ["a year in the future", now + 365 * 86_400_000, 1],
    ["created now", now, 1],
  ])("keeps an alert %s: %s", (_name, createdAt, count) => {
    expect(pruneAlerts([alert({ createdAt })], now)).toHaveLength(count);
  });

  it("keeps an alert dated after now as made now, in its place among those made now", () => {
    const list = [
      alert({ id: "older", createdAt: now - 10 }),
      alert({ id: "made-now", createdAt: now }),
      alert({ id: "ahead", createdAt: now + 3 * 3_600_000 }),
      alert({ id: "newer-ahead", createdAt: now + 7 * 3_600_000 }),
    ];
    const kept = pruneAlerts(list, now);
    expect(kept.map((entry) => entry.id)).toEqual(["made-now", "ahead", "newer-ahead", "older"]);
    expect(kept.map((entry) => entry.createdAt)).toEqual([now, now, now, now - 10]);
  });

  it.each([
    ["forward three hours and back", 3 * 3_600_000, 2],
    ["a day back", 86_400_000, 2],
    ["six days back", 6 * 86_400_000, 2],
  ])("loses nothing when the clock goes %s", (_name, jumpBack, count) => {
    // Alerts made with the clock ahead, then stored and read again with the clock set back.
    const ahead = now + jumpBack;
    const made = [
      alert({ id: "todo-while-ahead", kind: "todo", createdAt: ahead - 60_000 }),
      alert({ id: "before", createdAt: now - 1_000 }),
    ];
    const stored = serializeAlertHistory(made, ahead);
    const reread = parseAlertHistory(stored, now);
    expect(reread).toHaveLength(count);
    const later = addAlert(reread, alert({ id: "next", createdAt: now + 1 }), now + 1);
    expect(later.map((entry) => entry.id).sort()).toEqual(["before", "next", "todo-while-ahead"]);
  });

  it.each([
    ["a year ahead", now + 365 * 86_400_000, true],
    ["at the latest time a date holds", 8.64e15, true],
    ["past the latest time a date holds", 8.64e15 + 1, false],
  ])(
    "keeps a stored alert dated %s seven days from when it was first read, or drops it",
    (_name, createdAt, kept) => {
      const storage = new MemoryStorage();
      const stored = [alert({ id: "ahead", createdAt }), alert({ id: "here", createdAt: now - 1 })];
      storage.setItem(alertHistoryStorageKey, JSON.stringify({ version: 1, alerts: stored }));
      const firstRead = loadAlertHistory(storage, now);
      expect(firstRead.map((entry) => entry.id)).toEqual(kept ? ["ahead", "here"] : ["here"]);
      // The write after a read stores the time it was first seen.
      expect(saveAlertHistory(firstRead, storage, now)).toBe(true);
      const ids = (at: number) => loadAlertHistory(storage, at).map((entry) => entry.id);
      expect(ids(now + alertRetentionMs)).toEqual(kept ? ["ahead"] : []);
      expect(ids(now + alertRetentionMs + 1)).toEqual([]);
    },
  );

  it("keeps the newest 100, newest first, one per id", () => {
    const many = Array.from({ length: 101 }, (_, i) =>
      alert({ id: `n-${i}`, createdAt: now - 1000 + i }),
    );
    const kept = pruneAlerts(many, now);
    expect(kept).toHaveLength(100);
    expect(kept[0]?.id).toBe("n-100");
    expect(kept.some((entry) => entry.id === "n-0")).toBe(false);

    const twins = [
      alert({ id: "x", createdAt: now - 50, title: "old" }),
      alert({ id: "x", createdAt: now - 5, title: "new" }),
    ];
    expect(pruneAlerts(twins, now).map((entry) => entry.title)).toEqual(["new"]);
  });

  it.each([
    [3, 3],
    [150, 100],
    [0, 100],
    [2.5, 100],
  ])("limit %s keeps %s", (limit, count) => {
    const many = Array.from({ length: 120 }, (_, i) => alert({ id: `l-${i}` }));
    expect(pruneAlerts(many, now, limit)).toHaveLength(count);
  });

  it("keeps equal times in their order and drops invalid entries", () => {
    const list = [alert({ id: "b" }), { junk: true }, alert({ id: "a" })];
    expect(pruneAlerts(list, now).map((entry) => entry.id)).toEqual(["b", "a"]);
  });
});

describe("list operations", () => {
  it("addAlert sets readAt to null and refuses duplicates, invalid and too old alerts", () => {
    const { readAt: _readAt, ...fresh } = alert({ id: "fresh" });
    const list = addAlert([alert()], fresh, now);
    expect(list.map((entry) => [entry.id, entry.readAt])).toEqual([
      ["fresh", null],
      ["a-1", null],
    ]);
    expect(addAlert(list, alert({ id: "fresh", title: "again" }), now)).toEqual(list);
    expect(addAlert(list, alert({ id: "bad", title: "" }), now)).toEqual(list);
    expect(
      addAlert(list, alert({ id: "old", createdAt: now - alertRetentionMs - 1 }), now),
    ).toEqual(list);
  });

  it.each([
    ["a new valid alert", alert({ id: "fresh" }), true],
    ["an id the history holds", alert({ id: "a-1", title: "again" }), false],
    ["a title of 161 units", alert({ id: "long", title: "가".repeat(161) }), false],
    [
      "a link that is not http or https",
      alert({ id: "js", action: { type: "open-url", url: "javascript:alert(1)" } }),
      false,
    ],
    ["a time after now", alert({ id: "future", createdAt: now + 1 }), true],
    [
      "a time before the window",
      alert({ id: "old", createdAt: now - alertRetentionMs - 1 }),
      false,
    ],
  ])("tryAddAlert tells whether the history kept %s", (_, offered, kept) => {
    const before = [alert()];
    const result = tryAddAlert(before, offered, now);
    expect(result.kept).toBe(kept);
    expect(
      result.alerts.some((entry) => entry.id === offered.id && entry.title === offered.title),
    ).toBe(kept);
  });

  it("pickActiveAlert prefers priority, then age, then list order", () => {
    const reply = alert({ id: "reply", kind: "reply", createdAt: now - 500 });
    const live = alert({ id: "live", kind: "live", createdAt: now - 100 });
    expect(pickActiveAlert([reply, live])?.id).toBe("live");
    const olderReply = alert({ id: "older", kind: "reply", createdAt: now - 900 });
    expect(pickActiveAlert([reply, olderReply])?.id).toBe("older");
    const twin = alert({ id: "twin", kind: "reply", createdAt: now - 500 });
    expect(pickActiveAlert([reply, twin])?.id).toBe("reply");
    expect(pickActiveAlert([{ ...live, readAt: now }, reply])?.id).toBe("reply");
    expect(pickActiveAlert([{ ...live, readAt: now }])).toBeUndefined();
  });

  it("markAlertRead keeps the first read time and refuses an invalid time", () => {
    const list = [alert({ id: "x" }), alert({ id: "y" })];
    const once = markAlertRead(list, "x", now);
    expect(once.map((entry) => entry.readAt)).toEqual([now, null]);
    expect(markAlertRead(once, "x", now + 5)[0]?.readAt).toBe(now);
    expect(markAlertRead(list, "x", Number.NaN)).toEqual(list);
    expect(markAlertRead(list, "x", -1)).not.toBe(list);
    expect(countUnreadAlerts(once)).toBe(1);
  });

  it("removeAlert and clearAlerts", () => {
    const list = [alert({ id: "x" }), alert({ id: "y" })];
    expect(removeAlert(list, "x").map((entry) => entry.id)).toEqual(["y"]);
    expect(clearAlerts()).toEqual([]);
  });

  it("removeAlert removes every entry of the id, also the ones that are not valid alerts", () => {
    const list: unknown[] = [
      alert({ id: "x" }),
      { id: "x", kind: "not a kind" },
      null,
      "x",
      alert({ id: "y" }),
      alert({ id: "x", readAt: now }),
    ];
    expect(removeAlert(list, "x")).toEqual([null, "x", alert({ id: "y" })]);
  });
});

describe("the stored history", () => {
  it.each([
    ["no text", null],
    ["empty text", ""],
    ["text that is not JSON", "{nope"],
    ["alerts that are not a list", '{"alerts":"x"}'],
    ["a number", "5"],
  ])("%s gives an empty history", (_name, text) => {
    expect(parseAlertHistory(text, now)).toEqual([]);
  });

  it("reads a bare list and an object of any version", () => {
    const entry = alert();
    expect(parseAlertHistory(JSON.stringify([entry]), now)).toEqual([entry]);
    expect(parseAlertHistory(JSON.stringify({ version: 7, alerts: [entry] }), now)).toEqual([
      entry,
    ]);
  });

  it("repairs the broken shop title only on shop alerts", () => {
    const broken = "신상 아이템(undefined)이 업데이트 됐어요!";
    const stored = JSON.stringify([
      alert({ id: "shop", kind: "shop_item", title: broken }),
      alert({ id: "other", kind: "other", title: broken }),
    ]);
    const titles = Object.fromEntries(
      parseAlertHistory(stored, now).map((entry) => [entry.id, entry.title]),
    );
    expect(titles).toEqual({ shop: "신상 아이템(특수)이 업데이트 됐어요!", other: broken });
  });

  it("round-trips through storage in the versioned form and prunes on write", () => {
    const storage = new MemoryStorage();
    const list = [alert(), alert({ id: "stale", createdAt: now - alertRetentionMs - 1 })];
    expect(saveAlertHistory(list, storage, now)).toBe(true);
    expect(storage.getItem(alertHistoryStorageKey)).toBe(serializeAlertHistory([alert()], now));
    expect(JSON.parse(storage.getItem(alertHistoryStorageKey) ?? "")).toEqual({
      version: 1,
      alerts: [alert()],
    });
    expect(loadAlertHistory(storage, now)).toEqual([alert()]);
  });

  it("answers false when storage refuses or cannot be reached", () => {
    const storage = new MemoryStorage();
    storage.setItem(alertHistoryStorageKey, serializeAlertHistory([alert()], now));
    storage.refuseWrites = true;
    expect(saveAlertHistory([], storage, now)).toBe(false);
    expect(loadAlertHistory(storage, now)).toEqual([alert()]);
    expect(saveAlertHistory([], undefined, now)).toBe(false);
    expect(loadAlertHistory(undefined, now)).toEqual([]);
  });
});
