import { cutText } from "../storage/cutText";
import type { TodoItem, TodoRepeat, TodoTab } from "./todoStore";
import { isTodoInTab, todoTitleLimit } from "./todoStore";

// The to-do panel's rules: tabs, the due-time line, add and edit.

export const todoTabs: readonly [TodoTab, string][] = [
  ["today", "오늘"],
  ["upcoming", "예정"],
  ["completed", "완료"],
];

export const todoRepeatLabels: readonly [TodoRepeat, string][] = [
  ["none", "반복 없음"],
  ["daily", "매일"],
  ["weekly", "매주"],
];

export const emptyTabTexts: Record<TodoTab, string> = {
  today: "오늘 할 일이 아직 없어요.",
  upcoming: "예정된 할 일이 없어요.",
  completed: "완료한 할 일이 아직 없어요.",
};

export const snoozeMinutes = [5, 10, 30] as const;

/** The to-dos a tab shows, earliest due first; equal due times keep the stored order. */
export function todosInTab(list: readonly TodoItem[], tab: TodoTab, now: number): TodoItem[] {
  return list.filter((todo) => isTodoInTab(todo, tab, now)).sort((a, b) => a.dueAt - b.dueAt);
}

export function repeatBadge(repeat: TodoRepeat): string | null {
  if (repeat === "daily") return "↻ 매일";
  if (repeat === "weekly") return "↻ 매주";
  return null;
}

export function dueTimeLabel(dueAt: number): string {
  return new Date(dueAt).toLocaleString("ko-KR", {
    month: "2-digit",
    day: "2-digit",
    weekday: "short",
    hour: "2-digit",
    minute: "2-digit",
  });
}

/** A title as stored: trimmed and cut to the limit at a character boundary. */
export function todoTitleOf(entered: string): string {
  return cutText(entered.trim(), todoTitleLimit);
}

export function newTodo(
  title: string,
  dueAt: number,
  repeat: TodoRepeat,
  id: string,
  now: number,
): TodoItem {
  return {
    id,
    title: todoTitleOf(title),
    dueAt,
    completed: false,
    createdAt: now,
    updatedAt: now,
    completedAt: null,
    repeat,
    notifiedAt: null,
  };
}

/** An edit keeps the reminder mark only while the due time and the repetition stay the same. */
export function editedTodo(
  todo: TodoItem,
  title: string,
  dueAt: number,
  repeat: TodoRepeat,
  now: number,
): TodoItem {
  const rescheduled = dueAt !== todo.dueAt || repeat !== todo.repeat;
  return {
    ...todo,
    title: todoTitleOf(title),
    dueAt,
    repeat,
    notifiedAt: rescheduled ? null : todo.notifiedAt,
    updatedAt: now,
  };
}
