import { describe, expect, it } from "vitest";
import { completeTodo, nextOccurrence, type TodoItem } from "./todoStore";

// Repeats count local calendar days: these cases run in a zone with daylight saving (Node reads
// the zone again when TZ is set, and no date is made before this line).
process.env.TZ = "Europe/Berlin";

/** A local time in the test's zone. */
function local(year: number, month: number, day: number, hours = 0, minutes = 0): number {
  return new Date(year, month - 1, day, hours, minutes).getTime();
}

function localOf([
  year = 0,
  month = 1,
  day = 1,
  hours = 0,
  minutes = 0,
]: readonly number[]): number {
  return local(year, month, day, hours, minutes);
}

function todo(
  dueAt: number,
  repeat: TodoItem["repeat"],
  notifiedAt: number | null = null,
): TodoItem {
  return {
    id: "todo-1",
    title: "물 주기",
    dueAt,
    completed: false,
    createdAt: 0,
    updatedAt: 0,
    completedAt: null,
    repeat,
    notifiedAt,
  };
}

describe("the zone of these cases", () => {
  it("has daylight saving", () => {
    const winter = new Date(2026, 0, 15).getTimezoneOffset();
    const summer = new Date(2026, 6, 15).getTimezoneOffset();
    expect([winter, summer]).toEqual([-60, -120]);
  });
});

describe("nextOccurrence", () => {
  it.each([
    [
      "daily, due yesterday 09:00, now 10:00",
      [2026, 5, 10, 9],
      "daily",
      [2026, 5, 11, 10],
      [2026, 5, 12, 9],
    ],
    [
      "daily, due yesterday 09:00, now 08:00",
      [2026, 5, 10, 9],
      "daily",
      [2026, 5, 11, 8],
      [2026, 5, 11, 9],
    ],
    [
      "daily, not yet due: one step on",
      [2026, 5, 20, 9],
      "daily",
      [2026, 5, 11, 8],
      [2026, 5, 21, 9],
    ],
    [
      "daily across a month end",
      [2026, 1, 31, 21, 30],
      "daily",
      [2026, 1, 31, 22],
      [2026, 2, 1, 21, 30],
    ],
    ["daily into 29 February", [2028, 2, 28, 7], "daily", [2028, 2, 28, 8], [2028, 2, 29, 7]],
    ["daily out of 29 February", [2028, 2, 29, 7], "daily", [2028, 2, 29, 8], [2028, 3, 1, 7]],
    ["weekly from 29 February", [2028, 2, 29, 7], "weekly", [2028, 3, 1, 0], [2028, 3, 7, 7]],
    ["weekly, due 20 days ago", [2026, 4, 1, 18], "weekly", [2026, 4, 21, 12], [2026, 4, 22, 18]],
    [
      "daily over the spring change",
      [2026, 3, 28, 9],
      "daily",
      [2026, 3, 28, 10],
      [2026, 3, 29, 9],
    ],
    [
      "daily over the autumn change",
      [2026, 10, 24, 9],
      "daily",
      [2026, 10, 24, 10],
      [2026, 10, 25, 9],
    ],
    [
      "weekly over the spring change",
      [2026, 3, 25, 23, 30],
      "weekly",
      [2026, 3, 26, 0],
      [2026, 4, 1, 23, 30],
    ],
    [
      "daily, months behind, over both changes",
      [2026, 1, 10, 6, 15],
      "daily",
      [2026, 11, 3, 7],
      [2026, 11, 4, 6, 15],
    ],
  ] as const)("%s", (_, due, repeat, now, expected) => {
    const at = nextOccurrence(localOf(due), repeat, localOf(now));
    expect(at).toBe(localOf(expected));
  });

  it.each([
    ["none", local(2026, 5, 1), "none" as const, local(2026, 5, 2)],
    ["a due time outside the calendar", 9e15, "daily" as const, local(2026, 5, 2)],
  ])("gives none for %s", (_, due, repeat, now) => {
    expect(nextOccurrence(due, repeat, now)).toBeNull();
  });

  it("a spring-change step is 23 hours, an autumn one 25", () => {
    const spring = local(2026, 3, 28, 9);
    const autumn = local(2026, 10, 24, 9);
    expect((nextOccurrence(spring, "daily", spring) ?? 0) - spring).toBe(23 * 3_600_000);
    expect((nextOccurrence(autumn, "daily", autumn) ?? 0) - autumn).toBe(25 * 3_600_000);
  });
});

describe("completeTodo", () => {
  const now = local(2026, 3, 29, 10);

  it("moves a daily to-do reminded before to its next occurrence, open and not reminded", () => {
    const due = local(2026, 3, 28, 9);
    const done = completeTodo(todo(due, "daily", due + 500), now);
    expect(done).toMatchObject({
      dueAt: local(2026, 3, 30, 9),
      completed: false,
      completedAt: null,
      notifiedAt: null,
      updatedAt: now,
    });
  });

  it("completes a one-off to-do and keeps its reminder mark", () => {
    const due = local(2026, 3, 28, 9);
    const given = todo(due, "none", due + 500);
    expect(completeTodo(given, now)).toMatchObject({
      dueAt: due,
      completed: true,
      completedAt: now,
      notifiedAt: due + 500,
      updatedAt: now,
    });
    expect(given.completed).toBe(false);
  });
});
