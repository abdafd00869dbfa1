// @vitest-environment jsdom
import { act, StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { alertHistoryStorageKey } from "../alerts/alertHistory";
import { defaultSettings, type Settings } from "../settings/settings";
import { answerStart } from "../storage/pageStorage";
import { noteStorageAtStart } from "../storage/storageAtStart";
import { recoveryKeyFor } from "../storage/storedJson";
import { installFakeHost } from "../testing/fakeHost";
import { todoStorageKey, type TodoItem } from "../todos/todoStore";
import { useSyncEngine, type SyncState } from "./useSyncEngine";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const start = new Date(2026, 5, 10, 12, 0).getTime();
let root: Root;
let sync: SyncState;

function Probe({ settings }: { settings: Settings }) {
  sync = useSyncEngine(settings);
  return null;
}

function render(settings: Settings) {
  return act(async () =>
    root.render(
      <StrictMode>
        <Probe settings={settings} />
      </StrictMode>,
    ),
  );
}

function todo(id: string, dueAt: number): TodoItem {
  return {
    id,
    title: id,
    dueAt,
    completed: false,
    createdAt: 0,
    updatedAt: 0,
    completedAt: null,
    repeat: "none",
    notifiedAt: null,
  };
}

function withTodoCategory(on: boolean): Settings {
  const settings = defaultSettings();
  settings.notificationCategories.todo = on;
  return settings;
}

beforeEach(() => {
  vi.useFakeTimers({ now: start });
  localStorage.clear();
  // No request leaves the test: every server call fails and the pollers back off.
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => Promise.reject(new TypeError("offline"))),
  );
  root = createRoot(document.createElement("div"));
});

afterEach(async () => {
  await act(async () => root.unmount());
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("useSyncEngine", () => {
  it("leaves an unreadable stored to-do list untouched until the first change, then keeps it under the recovery key", async () => {
    const text = '[{"id":"a","title":"잃지 말자","dueAt":1,';
    localStorage.setItem(todoStorageKey, text);
    await render(defaultSettings());
    expect(sync.todos).toEqual([]);
    expect(localStorage.getItem(todoStorageKey)).toBe(text);
    await act(async () => sync.updateTodos((list) => [...list, todo("new", start + 60_000)]));
    expect(localStorage.getItem(recoveryKeyFor(todoStorageKey))).toBe(text);
    expect(JSON.parse(localStorage.getItem(todoStorageKey) ?? "[]")).toEqual([
      todo("new", start + 60_000),
    ]);
  });

  it("marks and announces due to-dos one after the other, and follows the latest settings", async () => {
    localStorage.setItem(
      todoStorageKey,
      JSON.stringify([todo("b", start - 1_000), todo("a", start - 2_000)]),
    );
    await render(withTodoCategory(false));
    await act(async () => vi.advanceTimersByTimeAsync(5_000));
    expect(sync.alerts).toEqual([]);
    await render(withTodoCategory(true));
    await act(async () => vi.advanceTimersByTimeAsync(1_000));
    expect(sync.alerts.map((alert) => alert.id)).toEqual([
      `todo-b-${start - 1_000}`,
      `todo-a-${start - 2_000}`,
    ]);
    const stored = JSON.parse(localStorage.getItem(todoStorageKey) ?? "[]") as TodoItem[];
    expect(stored.map((item) => item.notifiedAt !== null)).toEqual([true, true]);
  });

  it.each([
    ["fallen due while closed", "start"],
    ["brought in at once by an import", "change"],
  ])("announces and marks 500 to-dos %s with one list write", async (_name, when) => {
    const due = Array.from({ length: 500 }, (_, index) => todo(`t${index}`, start - 1_000 - index));
    if (when === "start") localStorage.setItem(todoStorageKey, JSON.stringify(due));
    const writes = vi.spyOn(Storage.prototype, "setItem");
    await render(withTodoCategory(true));
    if (when === "change") await act(async () => sync.updateTodos(() => due));
    await act(async () => vi.advanceTimersByTimeAsync(1_000));

    expect(sync.todos.every((item) => item.notifiedAt === start)).toBe(true);
    const stored = JSON.parse(localStorage.getItem(todoStorageKey) ?? "[]") as TodoItem[];
    expect(stored.filter((item) => item.notifiedAt === start)).toHaveLength(500);
    // One write marks them all; no write marks them one by one.
    const marked = writes.mock.calls
      .filter(([key]) => key === todoStorageKey)
      .map(([, value]) => (JSON.parse(value) as TodoItem[]).filter((t) => t.notifiedAt !== null))
      .filter((list) => list.length > 0);
    expect(marked.map((list) => list.length)).toEqual([500]);
    // The history keeps its newest 100: the last announced, so the latest due.
    expect(sync.alerts).toHaveLength(100);
    expect(sync.alerts[0]?.id).toBe(`todo-t0-${start - 1_000}`);
    expect(sync.alerts[99]?.id).toBe(`todo-t99-${start - 1_099}`);
  });

  it.each([
    ["every write", () => true, true],
    ["the alert history's write", (key: string) => key === alertHistoryStorageKey, false],
  ])(
    "shows a due to-do's alert once when storage refuses %s, and leaves the stored to-do due",
    async (_name, refused, todosUnsaved) => {
      const seeded = JSON.stringify([todo("due", start - 1_000)]);
      localStorage.setItem(todoStorageKey, seeded);
      const write = Storage.prototype.setItem;
      const full = vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (
        this: Storage,
        key: string,
        value: string,
      ) {
        if (refused(key)) throw new DOMException("가득 참", "QuotaExceededError");
        write.call(this, key, value);
      });
      await render(withTodoCategory(true));
      await act(async () => vi.advanceTimersByTimeAsync(5_000));
      expect(sync.alerts.map((alert) => alert.id)).toEqual([`todo-due-${start - 1_000}`]);
      expect(localStorage.getItem(alertHistoryStorageKey) ?? "").not.toContain("todo-due");
      const stored = JSON.parse(localStorage.getItem(todoStorageKey) ?? "[]") as TodoItem[];
      expect(stored.map((item) => item.notifiedAt)).toEqual([null]);

      // A later change that lands keeps the to-do due, as its alert was never stored.
      await act(async () => sync.updateTodos((list) => [...list, todo("later", start + 60_000)]));
      expect(sync.todoSaveFailed).toBe(todosUnsaved);
      full.mockRestore();
      await act(async () => sync.updateTodos((list) => [...list]));
      expect(sync.todoSaveFailed).toBe(false);
      const after = JSON.parse(localStorage.getItem(todoStorageKey) ?? "[]") as TodoItem[];
      expect(after.map((item) => [item.id, item.notifiedAt])).toEqual([
        ["due", null],
        ["later", null],
      ]);
      await act(async () => vi.advanceTimersByTimeAsync(2_000));
      expect(sync.alerts).toHaveLength(1);

      // After a restart the reminder comes again, since nothing of it was kept.
      await act(async () => root.unmount());
      root = createRoot(document.createElement("div"));
      await render(withTodoCategory(true));
      await act(async () => vi.advanceTimersByTimeAsync(1_000));
      expect(sync.alerts.map((alert) => alert.id)).toEqual([`todo-due-${start - 1_000}`]);
      expect(localStorage.getItem(alertHistoryStorageKey)).toContain("todo-due");
    },
  );

  it("writes nothing after a start that could not read storage, though its cells were made before the answer", async () => {
    const host = installFakeHost();
    host.answer("check_web_storage", () => ({ state: "read-only" }));
    try {
      noteStorageAtStart(localStorage);
      await render(withTodoCategory(true));
      await act(async () => vi.advanceTimersByTimeAsync(0));
      expect(localStorage.length).toBe(0);

      await act(async () => {
        sync.recordAlert({
          alert: {
            id: "live-1",
            kind: "live",
            title: "방송 시작",
            body: "",
            createdAt: start,
            action: { type: "open-url", url: "https://live.example/" },
          },
          category: "live",
        });
        sync.updateRuntimeMemory({ lastAnnouncementId: "announcement-1" });
        sync.updateTodos((list) => [...list, todo("new", start + 60_000)]);
      });
      await act(async () => vi.advanceTimersByTimeAsync(2 * 60_000));
      expect(sync.alerts.map((alert) => alert.id)).toContain("live-1");
      expect(localStorage.length).toBe(0);
    } finally {
      host.remove();
      answerStart(false);
    }
  });
});
