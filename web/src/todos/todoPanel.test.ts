import { describe, expect, it } from "vitest";
import { editedTodo, newTodo, repeatBadge, todosInTab, todoTitleOf } from "./todoPanel";
import type { TodoItem } from "./todoStore";

const at = (day: number, hour: number, minute = 0) =>
  new Date(2024, 4, day, hour, minute).getTime();
const now = at(10, 12);

function todo(id: string, fields: Partial<TodoItem> = {}): TodoItem {
  return { ...newTodo(id, at(10, 9), "none", id, at(1, 0)), ...fields };
}

describe("tabs", () => {
  const list = [
    todo("late", { dueAt: at(3, 9) }),
    todo("tonight", { dueAt: at(10, 23, 59) }),
    todo("tomorrow", { dueAt: at(11, 0) }),
    todo("morning", { dueAt: at(10, 8) }),
    todo("done", { completed: true, completedAt: at(9, 9) }),
  ];
  it.each([
    ["today", ["late", "morning", "tonight"]],
    ["upcoming", ["tomorrow"]],
    ["completed", ["done"]],
  ] as const)("%s shows %j", (tab, ids) => {
    expect(todosInTab(list, tab, now).map((entry) => entry.id)).toEqual(ids);
  });

  it("keeps the stored order of equal due times", () => {
    const same = [todo("b", { dueAt: at(10, 9) }), todo("a", { dueAt: at(10, 9) })];
    expect(todosInTab(same, "today", now).map((entry) => entry.id)).toEqual(["b", "a"]);
  });
});

describe("edits", () => {
  const reminded = todo("t", { notifiedAt: at(10, 9), repeat: "daily" });
  it.each([
    ["only the title", at(10, 9), "daily", at(10, 9)],
    ["the time by a minute", at(10, 9, 1), "daily", null],
    ["the repetition", at(10, 9), "weekly", null],
  ] as const)("changing %s", (_name, dueAt, repeat, notifiedAt) => {
    const edited = editedTodo(reminded, "  새 제목 ", dueAt, repeat, now);
    expect(edited).toEqual({
      ...reminded,
      title: "새 제목",
      dueAt,
      repeat,
      notifiedAt,
      updatedAt: now,
    });
  });

  it("cuts titles to 80 units at a character boundary", () => {
    expect(todoTitleOf(`${"가".repeat(79)}😀`)).toBe("가".repeat(79));
    expect(todoTitleOf("가".repeat(90))).toBe("가".repeat(80));
  });

  it.each([
    ["none", null],
    ["daily", "↻ 매일"],
    ["weekly", "↻ 매주"],
  ] as const)("the badge of %s", (repeat, badge) => {
    expect(repeatBadge(repeat)).toBe(badge);
  });
});
