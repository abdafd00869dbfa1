import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ReplyState } from "../server/replyState";
import { defaultSettings, type Settings } from "../settings/settings";
import { MemoryStorage } from "../testing/fakeHost";
import type { TodoItem } from "../todos/todoStore";
import { markTodosReminded } from "./dueTodoRule";
import { createAlertHistoryCell } from "./recordAlert";
import { createRuntimeMemoryCell } from "./runtimeMemory";
import { startSync, type SyncEngine } from "./syncEngine";

const start = new Date(2026, 5, 10, 12, 0).getTime();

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

function engineWith(todos: TodoItem[] = [], wakes: (() => void)[] = []) {
  const settings: Settings = defaultSettings();
  const state = { todos, settings, listWrites: 0 };
  const storage = new MemoryStorage();
  const history = createAlertHistoryCell(storage);
  const calls = { snapshots: 0, replies: [] as string[] };
  const reply: ReplyState = { state: "reply", eventId: "e1", arrivedAt: 1, reply: "" };
  const holder: { engine?: SyncEngine } = {};
  const engine: SyncEngine = startSync({
    settings: () => state.settings,
    todos: () => state.todos,
    markTodosNotified: (reminders, now) => {
      state.todos = markTodosReminded(state.todos, reminders, now);
      state.listWrites += 1;
      // As the widget does after the list has changed (not yet during start).
      holder.engine?.todosChanged();
    },
    history,
    memory: createRuntimeMemoryCell(storage),
    server: {
      fetchDesktopSnapshot: async () => {
        calls.snapshots += 1;
        throw new Error("offline");
      },
      lookupOpenRoom: async () => null,
      checkReply: async (code) => {
        calls.replies.push(code);
        return reply;
      },
    },
    notify: () => undefined,
    wake: (poller) => {
      wakes.push(() => poller.wakeIfDue());
      return () => undefined;
    },
  });
  holder.engine = engine;
  const ids = () => history.get().map((alert) => alert.id);
  return { engine, state, calls, ids };
}

beforeEach(() => {
  vi.useFakeTimers({ now: start });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("startSync", () => {
  it("announces two to-dos due in the same minute together, earliest first, soon after the change", async () => {
    const { engine, state, ids } = engineWith();
    state.todos = [todo("b", start - 20_000), todo("a", start - 50_000)];
    engine.todosChanged();
    // Not inside the change itself: on the page's next turn.
    expect(ids()).toEqual([]);
    await vi.advanceTimersByTimeAsync(0);
    expect(ids()).toEqual([`todo-b-${start - 20_000}`, `todo-a-${start - 50_000}`]);
    expect(state.todos.map((t) => t.notifiedAt)).toEqual([start, start]);
    expect(state.listWrites).toBe(1);
    engine.stop();
  });

  it("announces 500 to-dos due at once with one list write, then waits for nothing", async () => {
    const due = Array.from({ length: 500 }, (_, index) => todo(`t${index}`, start - index));
    const { engine, state, ids } = engineWith(due);
    expect(state.listWrites).toBe(1);
    expect(state.todos.every((t) => t.notifiedAt === start)).toBe(true);
    // The newest hundred stay: the last announced, the latest due.
    expect(ids()).toHaveLength(100);
    expect(ids()[0]).toBe(`todo-t0-${start}`);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(state.listWrites).toBe(1);
    engine.stop();
  });

  it("keeps no timer while no reminder waits, and one for the next due time", async () => {
    const { engine, state, ids } = engineWith();
    // The snapshot poller's own timer.
    const pollers = vi.getTimerCount();
    state.todos = [todo("later", start + 3_600_000), todo("soon", start + 90_000)];
    engine.todosChanged();
    expect(vi.getTimerCount()).toBe(pollers + 1);
    await vi.advanceTimersByTimeAsync(89_999);
    expect(ids()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(ids()).toEqual([`todo-soon-${start + 90_000}`]);
    expect(vi.getTimerCount()).toBe(pollers + 1);
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(ids()).toEqual([`todo-later-${start + 3_600_000}`, `todo-soon-${start + 90_000}`]);
    expect(vi.getTimerCount()).toBe(pollers);
    engine.stop();
  });

  it("catches a jump of the system clock at the next wake-up of the pollers", () => {
    const wakes: (() => void)[] = [];
    const { engine, ids } = engineWith([todo("a", start + 3_600_000)], wakes);
    // The clock jumps an hour ahead; the timer, on the monotonic clock, would wait on.
    vi.setSystemTime(start + 3_600_000);
    expect(ids()).toEqual([]);
    for (const wake of wakes) wake();
    expect(ids()).toEqual([`todo-a-${start + 3_600_000}`]);
    engine.stop();
  });

  it("announces a to-do within a second of its category being switched back on", async () => {
    const { engine, state, ids } = engineWith([todo("a", start - 3_600_000)]);
    expect(ids()).toHaveLength(1);
    state.settings = {
      ...state.settings,
      notificationCategories: { ...state.settings.notificationCategories, todo: false },
    };
    state.todos = [...state.todos, todo("b", start + 60_000)];
    engine.todosChanged();
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(ids()).toHaveLength(1);
    state.settings = {
      ...state.settings,
      notificationCategories: { ...state.settings.notificationCategories, todo: true },
    };
    // As the widget does after every change of the settings.
    engine.settingsChanged();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(ids()).toEqual([`todo-b-${start + 60_000}`, `todo-a-${start - 3_600_000}`]);
    engine.stop();
  });

  it("polls the snapshot at once, backs off on failures, and stops with the engine", async () => {
    const { engine, calls } = engineWith();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.snapshots).toBe(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(calls.snapshots).toBe(2);
    await vi.advanceTimersByTimeAsync(119_999);
    expect(calls.snapshots).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.snapshots).toBe(3);
    engine.stop();
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(calls.snapshots).toBe(3);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("checks replies only while the latest settings hold a six-digit code", async () => {
    const { engine, state, calls, ids } = engineWith();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.replies).toEqual([]);
    state.settings = { ...state.settings, messageAccessCode: "12345" };
    engine.settingsChanged();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.replies).toEqual([]);
    state.settings = { ...state.settings, messageAccessCode: "123456" };
    engine.settingsChanged();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.replies).toEqual(["123456"]);
    expect(ids()).toEqual(["reply-e1"]);
    engine.settingsChanged();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(calls.replies).toEqual(["123456", "123456"]);
    state.settings = { ...state.settings, messageAccessCode: "654321" };
    engine.settingsChanged();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.replies).toEqual(["123456", "123456", "654321"]);
    state.settings = { ...state.settings, messageAccessCode: "" };
    engine.settingsChanged();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(calls.replies).toHaveLength(3);
    engine.stop();
  });
});
