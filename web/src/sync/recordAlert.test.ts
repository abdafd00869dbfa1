import { describe, expect, it, vi } from "vitest";
import type { Alert } from "../alerts/alert";
import {
  alertHistoryStorageKey,
  alertRetentionMs,
  loadAlertHistory,
  type NewAlert,
} from "../alerts/alertHistory";
import { storedId } from "../alerts/storedId";
import { defaultSettings, type Settings } from "../settings/settings";
import { MemoryStorage } from "../testing/fakeHost";
import {
  createAlertHistoryCell,
  fitAlertToHistory,
  recordAlert,
  recordAlerts,
  type AlertRecorder,
  type RuleAlert,
} from "./recordAlert";

const now = new Date(2026, 5, 10, 12, 0).getTime();

function setup(settings: Settings = defaultSettings()) {
  const storage = new MemoryStorage();
  const history = createAlertHistoryCell(storage, () => now);
  const sent: [string, string, boolean, string][] = [];
  const recorder: AlertRecorder = {
    settings: () => settings,
    history,
    notify: (...args) => sent.push(args),
    now: () => now,
  };
  return { storage, history, sent, recorder };
}

function rule(alert: Partial<NewAlert> = {}, category: RuleAlert["category"] = "game"): RuleAlert {
  return {
    category,
    alert: {
      id: "room-pomi-dash-ABC123",
      kind: "game_room",
      title: "제목",
      body: "",
      createdAt: now,
      ...alert,
    },
    texts: { title: "알림 제목", body: "알림 본문" },
  };
}

describe("recordAlert", () => {
  it("adds a new alert, stores the history and asks for its notification", () => {
    const { storage, history, sent, recorder } = setup();
    expect(recordAlert(recorder, rule())).toBe("kept");
    expect(history.get().map((a) => [a.id, a.readAt])).toEqual([["room-pomi-dash-ABC123", null]]);
    expect(storage.getItem(alertHistoryStorageKey)).toContain("room-pomi-dash-ABC123");
    expect(sent).toEqual([["알림 제목", "알림 본문", true, "room-pomi-dash-ABC123"]]);
  });

  it("keeps and announces an alert for this run when storage refuses it, and stores it with the next write that lands", () => {
    const { storage, history, sent, recorder } = setup();
    storage.refuseWrites = true;
    expect(recordAlert(recorder, rule())).toBe("kept-unstored");
    expect(history.get().map((a) => a.id)).toEqual(["room-pomi-dash-ABC123"]);
    expect(history.isStored("room-pomi-dash-ABC123")).toBe(false);
    expect(storage.getItem(alertHistoryStorageKey)).toBe('{"version":1,"alerts":[]}');
    expect(sent).toHaveLength(1);

    storage.refuseWrites = false;
    expect(recordAlert(recorder, rule({ id: "room-pomi-dash-XYZ789" }))).toBe("kept");
    expect(history.isStored("room-pomi-dash-ABC123")).toBe(true);
    expect(storage.getItem(alertHistoryStorageKey)).toContain("room-pomi-dash-ABC123");
  });

  it("records several alerts in order with one write, then asks for their notifications", () => {
    const { storage, history, sent, recorder } = setup();
    const writes = vi.spyOn(storage, "setItem");
    const rules = [rule({ id: "a" }), rule({ id: "b" }), rule({ id: "a" }), rule({ title: " " })];
    expect(recordAlerts(recorder, rules)).toEqual(["kept", "kept", "seen", "refused"]);
    expect(writes.mock.calls.map(([key]) => key)).toEqual([alertHistoryStorageKey]);
    expect(history.get().map((alert) => alert.id)).toEqual(["b", "a"]);
    expect(sent.map((call) => call[3])).toEqual(["b", "a"]);
    expect(recordAlerts(recorder, [rule({ id: "a" })])).toEqual(["seen"]);
    expect(writes).toHaveBeenCalledTimes(1);
  });

  it("of a batch over the history's 100, notifies only the alerts it kept, newest first", () => {
    const { storage, history, sent, recorder } = setup();
    const rules = Array.from({ length: 150 }, (_, index) => rule({ id: `todo-${index}` }, "todo"));
    const outcomes = recordAlerts(recorder, rules);
    expect(outcomes.slice(0, 50)).toEqual(Array(50).fill("pushed-out"));
    expect(outcomes.slice(50)).toEqual(Array(100).fill("kept"));
    const stored = loadAlertHistory(storage, now).map((alert) => alert.id);
    expect(history.get().map((alert) => alert.id)).toEqual(stored);
    expect(sent.map((call) => call[3])).toEqual(stored);
    expect(stored[0]).toBe("todo-149");
  });

  it("prunes the stored history at the recording's time, so an alert at the seven-day edge that is notified is stored", () => {
    const storage = new MemoryStorage();
    let time = now;
    // Every reading of this clock is a millisecond later than the one before.
    const clock = () => time++;
    const history = createAlertHistoryCell(storage, clock);
    const sent: string[] = [];
    const recorder: AlertRecorder = {
      settings: defaultSettings,
      history,
      notify: (_title, _body, _allowed, id) => sent.push(id),
      now: clock,
    };
    const edge = rule({ id: "edge", createdAt: time - alertRetentionMs });
    expect(recordAlert(recorder, edge)).toBe("kept");
    expect(sent).toEqual(["edge"]);
    expect(history.isStored("edge")).toBe(true);
    expect(storage.getItem(alertHistoryStorageKey)).toContain('"id":"edge"');
  });

  it("records each id once", () => {
    const { history, sent, recorder } = setup();
    recordAlert(recorder, rule());
    expect(recordAlert(recorder, rule({ title: "다시" }))).toBe("seen");
    expect(history.get()).toHaveLength(1);
    expect(sent).toHaveLength(1);
  });

  it("does nothing at all while the category is off", () => {
    const settings = defaultSettings();
    settings.notificationCategories.game = false;
    const { history, sent, recorder } = setup(settings);
    expect(recordAlert(recorder, rule())).toBe("category-off");
    expect([history.get(), sent]).toEqual([[], []]);
  });

  it.each([
    ["notifications off", { notifications: false }],
    ["inside the quiet hours", { quietHours: { enabled: true, start: "11:00", end: "13:00" } }],
  ])("records but does not allow the notification with %s", (_, patch) => {
    const { history, sent, recorder } = setup({ ...defaultSettings(), ...patch });
    expect(recordAlert(recorder, rule())).toBe("kept");
    expect(history.get()).toHaveLength(1);
    expect(sent.map((call) => call[2])).toEqual([false]);
  });

  it.each<[string, Partial<NewAlert>, Partial<Alert>]>([
    [
      "a title over 160 units, cut between characters",
      { title: "가".repeat(159) + "😀" },
      { title: "가".repeat(159) },
    ],
    ["a body over 1000 units", { body: "b".repeat(1200) }, { body: "b".repeat(1000) }],
    [
      "an id over 240 units",
      { id: "todo-" + "x".repeat(300) },
      { id: storedId("todo-" + "x".repeat(300)) },
    ],
  ])("brings %s within the history's limits and keeps it", (_, given, expected) => {
    const { history, sent, recorder } = setup();
    expect(recordAlert(recorder, rule(given))).toBe("kept");
    expect(history.get()[0]).toMatchObject(expected);
    expect(sent).toHaveLength(1);
    expect(sent[0]?.[3]).toBe(history.get()[0]?.id);
  });

  it("drops an action the history would refuse and keeps the alert", () => {
    const { history, recorder } = setup();
    const link = rule({ action: { type: "open-url", url: "javascript:alert(1)" } });
    expect(recordAlert(recorder, link)).toBe("kept");
    expect(history.get()[0]).not.toHaveProperty("action");
    const kept = fitAlertToHistory(
      rule({ action: { type: "open-url", url: "https://x.example/" } }).alert,
      now,
    );
    expect(kept.action).toEqual({ type: "open-url", url: "https://x.example/" });
  });

  it.each([
    ["before the seven days", now - 604_800_001, now],
    ["a year ahead", now + 365 * 86_400_000, now],
    ["at the start of the seven days", now - 604_800_000, now - 604_800_000],
  ])(
    "keeps and notifies an alert dated %s, counted as made at its time in the window",
    (_, createdAt, kept) => {
      const { history, sent, recorder } = setup();
      expect(recordAlert(recorder, rule({ createdAt }))).toBe("kept");
      expect(history.get().map((alert) => alert.createdAt)).toEqual([kept]);
      expect(sent).toHaveLength(1);
    },
  );

  it.each<[string, Partial<NewAlert>]>([
    ["a blank title", { title: "   " }],
    ["a time that is no number", { createdAt: Number.NaN }],
  ])("sends no notification for an alert the history refuses: %s", (_, given) => {
    const { history, sent, recorder } = setup();
    expect(recordAlert(recorder, rule(given))).toBe("refused");
    expect([history.get(), sent]).toEqual([[], []]);
  });
});
