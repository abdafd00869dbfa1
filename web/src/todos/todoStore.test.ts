import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { recoveryKeyFor } from "../storage/storedJson";
import { MemoryStorage } from "../testing/fakeHost";
import {
  completeTodo,
  isTodoDue,
  isTodoInTab,
  loadTodos,
  localDateTimeParts,
  markTodoNotified,
  mergeTodos,
  normalizeTodo,
  openTodoList,
  parseLocalDateTime,
  parseTodoList,
  reopenTodo,
  saveTodos,
  snoozeTodo,
  sortTodos,
  todoCapacity,
  todoRepeats,
  todoStorageKey,
  type TodoItem,
  type TodoTab,
} from "./todoStore";

const now = 1_767_225_600_000;
const minute = 60_000;

function local(year: number, month: number, day: number, hours = 0, minutes = 0, ms = 0): number {
  return new Date(year, month - 1, day, hours, minutes, 0, ms).getTime();
}

function todo(fields: Partial<TodoItem> = {}): TodoItem {
  return {
    id: "t",
    title: "물 주기",
    dueAt: now,
    completed: false,
    createdAt: 1,
    updatedAt: 1,
    completedAt: null,
    repeat: "none",
    notifiedAt: null,
    ...fields,
  };
}

function storageWith(text: string | null): MemoryStorage {
  const storage = new MemoryStorage();
  if (text !== null) storage.setItem(todoStorageKey, text);
  return storage;
}

function isTodo(value: TodoItem): boolean {
  return (
    Object.keys(value).join() ===
      "id,title,dueAt,completed,createdAt,updatedAt,completedAt,repeat,notifiedAt" &&
    typeof value.id === "string" &&
    typeof value.title === "string" &&
    Number.isFinite(value.dueAt) &&
    typeof value.completed === "boolean" &&
    Number.isFinite(value.createdAt) &&
    Number.isFinite(value.updatedAt) &&
    (value.completed ? Number.isFinite(value.completedAt) : value.completedAt === null) &&
    todoRepeats.includes(value.repeat) &&
    (value.notifiedAt === null || Number.isFinite(value.notifiedAt))
  );
}

describe("normalizeTodo", () => {
  const base = { id: "a", title: "t", dueAt: 50, completed: false };
  it.each([
    [
      "an open entry without times at position 3",
      base,
      3,
      todo({ id: "a", title: "t", dueAt: 50, createdAt: now - 3, updatedAt: now - 3 }),
    ],
    [
      "a completed entry without completedAt",
      { ...base, completed: true, updatedAt: 70 },
      0,
      todo({
        id: "a",
        title: "t",
        dueAt: 50,
        completed: true,
        createdAt: now,
        updatedAt: 70,
        completedAt: 70,
      }),
    ],
    [
      "an open entry with a completedAt, an unknown repeat, extra keys",
      { ...base, completedAt: 9, repeat: "monthly", notifiedAt: 40, createdAt: 2, extra: true },
      0,
      todo({ id: "a", title: "t", dueAt: 50, createdAt: 2, updatedAt: 2, notifiedAt: 40 }),
    ],
    ["no dueAt", { id: "a", title: "t", completed: false }, 0, null],
    ["a dueAt that is not finite", { ...base, dueAt: "50" }, 0, null],
    ["completed as a text", { ...base, completed: "no" }, 0, null],
    ["a title that is not a text", { ...base, title: null }, 0, null],
    ["a list", [base], 0, null],
  ])("%s", (_, entry, position, expected) => {
    expect(normalizeTodo(entry, position, now)).toEqual(expected);
  });
});

describe("loading and the list at start", () => {
  const entries = '[{"id":"a","title":"x","dueAt":1,"completed":false},{"id":"b","title":"y"}]';

  it.each([
    ["a bare list", entries, ["a"]],
    ["an object with items", `{"items":${entries}}`, ["a"]],
    ["text that is not JSON", "[", []],
    ["nothing", null, []],
  ])("%s loads %j", (_, stored, ids) => {
    expect(loadTodos(storageWith(stored), now).map((t) => t.id)).toEqual(ids);
  });

  it("writes a readable value back at once as the bare list", () => {
    const storage = storageWith(`{"items":${entries}}`);
    expect(openTodoList(storage, now).map((t) => t.id)).toEqual(["a"]);
    expect(JSON.parse(storage.getItem(todoStorageKey) ?? "")).toHaveLength(1);
  });

  it("leaves an unreadable value at start and keeps it under the recovery key at the first save", () => {
    const text = '[{"id":"a","title":"이건 지키자","dueAt":1,';
    const storage = storageWith(text);
    expect(openTodoList(storage, now)).toEqual([]);
    expect(storage.getItem(todoStorageKey)).toBe(text);
    expect(saveTodos([todo()], storage)).toBe(true);
    expect(storage.getItem(recoveryKeyFor(todoStorageKey))).toBe(text);
    expect(loadTodos(storage)).toEqual([todo()]);
  });

  it("never throws and gives only to-dos, whatever JSON is stored", () => {
    fc.assert(
      fc.property(fc.oneof(fc.json(), fc.string()), (text) => {
        expect(loadTodos(storageWith(text), now).every(isTodo)).toBe(true);
      }),
    );
  });
});

describe("todoCapacity", () => {
  it.each([
    [89, "ok", 11],
    [90, "near", 10],
    [99, "near", 1],
    [100, "full", 0],
    [130, "full", 0],
  ])("%d to-dos", (count, level, remaining) => {
    expect(todoCapacity(count)).toEqual({ level, count, limit: 100, remaining });
  });
});

describe("local date and time", () => {
  it("formats and parses the same local minute", () => {
    const at = local(2026, 3, 5, 7, 4);
    expect(localDateTimeParts(at)).toEqual({ date: "2026-03-05", time: "07:04" });
    expect(parseLocalDateTime("2026-03-05", "07:04")).toBe(at);
    expect(parseLocalDateTime("2028-02-29", "23:59")).toBe(local(2028, 2, 29, 23, 59));
  });

  it.each([
    ["", "09:00"],
    ["2026-03-05", ""],
    ["2026-02-29", "09:00"],
    ["2026-13-01", "09:00"],
    ["2026-04-31", "09:00"],
    ["2026-03-05", "24:00"],
    ["2026-03-05", "09:60"],
    ["26-03-05", "09:00"],
    ["2026-03-05", "9:00"],
  ])("%j %j is no date and time", (date, time) => {
    expect(parseLocalDateTime(date, time)).toBeNull();
  });
});

describe("reminders, reopening and snoozing", () => {
  it.each([
    ["open and due, never reminded", todo({ dueAt: now }), true],
    ["not yet due", todo({ dueAt: now + 1 }), false],
    ["completed", todo({ completed: true, completedAt: 1 }), false],
    ["reminded for this due time", todo({ notifiedAt: now }), false],
    ["reminded before this due time", todo({ notifiedAt: now - 1 }), true],
  ])("isTodoDue: %s", (_, item, due) => {
    expect(isTodoDue(item, now)).toBe(due);
  });

  it("marks a reminder without moving updatedAt back", () => {
    expect(markTodoNotified(todo({ updatedAt: now + 5 }), now)).toMatchObject({
      notifiedAt: now,
      updatedAt: now + 5,
    });
    expect(markTodoNotified(todo(), now).updatedAt).toBe(now);
  });

  it("reopens with no completion and no reminder mark", () => {
    const done = completeTodo(todo({ notifiedAt: now }), now + 1);
    expect(reopenTodo(done, now + 2)).toEqual(todo({ notifiedAt: null, updatedAt: now + 2 }));
  });

  it.each([
    ["reminded within a second of the due time", now - 60 * minute + 900, true],
    ["reminded after the snoozed due time", now - 50 * minute, false],
  ])(
    "a to-do overdue by an hour and %s, snoozed by 5 minutes: due again is %s",
    (_, notifiedAt, due) => {
      const item = todo({ dueAt: now - 60 * minute, notifiedAt });
      const snoozed = snoozeTodo(item, 5, now);
      expect(snoozed).toMatchObject({ dueAt: now - 55 * minute, notifiedAt, updatedAt: now });
      expect(isTodoDue(snoozed, now)).toBe(due);
    },
  );

  it("snoozing a completed to-do opens it", () => {
    expect(snoozeTodo(todo({ completed: true, completedAt: 3 }), 10, now)).toMatchObject({
      completed: false,
      completedAt: null,
      dueAt: now + 10 * minute,
    });
  });
});

describe("isTodoInTab", () => {
  const today = local(2026, 6, 10, 15);
  const endOfToday = local(2026, 6, 10, 23, 59, 59_999);
  it.each<[string, Partial<TodoItem>, TodoTab[]]>([
    ["due today at 23:59", { dueAt: local(2026, 6, 10, 23, 59) }, ["today"]],
    ["due at 23:59:59.999", { dueAt: endOfToday }, ["today"]],
    ["due a millisecond later", { dueAt: endOfToday + 1 }, ["upcoming"]],
    ["due tomorrow at 00:00", { dueAt: local(2026, 6, 11) }, ["upcoming"]],
    ["due last week and open", { dueAt: local(2026, 6, 3, 9) }, ["today"]],
    ["completed", { dueAt: local(2026, 6, 11), completed: true, completedAt: 1 }, ["completed"]],
  ])("%s", (_, fields, tabs) => {
    const shownIn = (["today", "upcoming", "completed"] as const).filter((tab) =>
      isTodoInTab(todo(fields), tab, today),
    );
    expect(shownIn).toEqual(tabs);
  });
});

describe("import, merge and order", () => {
  it.each([
    ["text that is not JSON", "[", "JSON 파일을 읽을 수 없어요."],
    [
      "a memo backup",
      '{"format":"pomizell-memos","items":[]}',
      "포미젤 할 일 백업 파일이 아니에요.",
    ],
    [
      "an entry without dueAt",
      '[{"id":"a","title":"t","dueAt":1,"completed":false},{"id":"b","title":"t","completed":false}]',
      "2번째 할 일 데이터가 올바르지 않아요.",
    ],
    [
      "a repeated id",
      '[{"id":"a","title":"t","dueAt":1,"completed":false},{"id":"a","title":"u","dueAt":2,"completed":true}]',
      "같은 할 일 ID가 중복되어 있어요.",
    ],
  ])("refuses %s", (_, input, error) => {
    expect(parseTodoList(input, now)).toEqual({ ok: false, error });
  });

  it("takes a backup object in the given order", () => {
    const result = parseTodoList({
      format: "pomizell-todos",
      items: [
        { id: "b", title: "t", dueAt: 9, completed: false },
        { id: "a", title: "t", dueAt: 1, completed: false },
      ],
    });
    expect(result.ok && result.list.map((t) => t.id)).toEqual(["b", "a"]);
  });

  it("never throws and gives only to-dos for arbitrary JSON", () => {
    fc.assert(
      fc.property(fc.jsonValue(), (value) => {
        const result = parseTodoList(value, now);
        if (result.ok) expect(result.list.every(isTodo)).toBe(true);
        else expect(typeof result.error).toBe("string");
      }),
    );
  });

  it.each([
    [
      "a tie keeps the imported to-do",
      [todo({ id: "a", title: "old", updatedAt: 100 })],
      [todo({ id: "a", title: "new", updatedAt: 100 })],
      ["a:new"],
    ],
    [
      "a newer current to-do wins",
      [todo({ id: "a", title: "old", updatedAt: 101 })],
      [todo({ id: "a", title: "new", updatedAt: 100 })],
      ["a:old"],
    ],
    [
      "the result is open first, then by due time, equals in index order",
      [
        todo({ id: "a", title: "a", dueAt: 5, completed: true, completedAt: 1 }),
        todo({ id: "b", title: "b", dueAt: 9 }),
      ],
      [todo({ id: "c", title: "c", dueAt: 9 }), todo({ id: "d", title: "d", dueAt: 1 })],
      ["d:d", "b:b", "c:c", "a:a"],
    ],
  ])("mergeTodos: %s", (_, current, imported, expected) => {
    expect(mergeTodos(current, imported).map((t) => `${t.id}:${t.title}`)).toEqual(expected);
  });

  it("sortTodos gives sorted copies", () => {
    const list = [todo({ id: "late", dueAt: 9 }), todo({ id: "early", dueAt: 1 })];
    const sorted = sortTodos(list);
    expect(sorted.map((t) => t.id)).toEqual(["early", "late"]);
    expect(list[0]!.id).toBe("late");
  });
});
