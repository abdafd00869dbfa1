import { pageStorage } from "../storage/pageStorage";
import {
  capacityStatus,
  importedEntries,
  importList,
  isFields,
  isFiniteNumber,
  mergeById,
  parseJsonInput,
  unreadableJsonText,
  type CapacityStatus,
  type ListImport,
} from "../memos/memoStore";
import { cutText } from "../storage/cutText";
import { readStoredJson, replaceStoredList, writeStoredJson } from "../storage/storedJson";

// The to-do list in the main window's web storage, and the operations on one to-do. Every
// operation gives a new record and leaves the given one unchanged. Repeats count local calendar
// days, so a to-do keeps its clock time across month ends and daylight-saving changes.
//
// The main window starts with `openTodoList` (written back only when the stored value could be
// read) and saves every change with `saveTodos`, which first copies an unreadable stored value
// under the recovery key.

export const todoStorageKey = "pomizell-desktop:todos:v1";
export const todoTitleLimit = 80;
export const todoLimit = 100;
export const todoRepeats = ["none", "daily", "weekly"] as const;
export type TodoRepeat = (typeof todoRepeats)[number];
export type TodoTab = "today" | "upcoming" | "completed";

export interface TodoItem {
  id: string;
  title: string;
  dueAt: number;
  completed: boolean;
  createdAt: number;
  updatedAt: number;
  completedAt: number | null;
  repeat: TodoRepeat;
  notifiedAt: number | null;
}

export const notTodoBackupText = "포미젤 할 일 백업 파일이 아니에요.";
export const invalidTodoEntrySuffix = "번째 할 일 데이터가 올바르지 않아요.";
export const duplicateTodoIdText = "같은 할 일 ID가 중복되어 있어요.";

const minuteMs = 60_000;

export function todoCapacity(count: number): CapacityStatus {
  return capacityStatus(count, todoLimit, 90);
}

export function isTodoRepeat(value: unknown): value is TodoRepeat {
  return typeof value === "string" && (todoRepeats as readonly string[]).includes(value);
}

/** A stored or imported entry as a to-do, or null when a required field is missing or wrong. */
export function normalizeTodo(
  entry: unknown,
  position: number,
  now: number = Date.now(),
): TodoItem | null {
  if (
    !isFields(entry) ||
    typeof entry.id !== "string" ||
    typeof entry.title !== "string" ||
    typeof entry.completed !== "boolean" ||
    !isFiniteNumber(entry.dueAt)
  ) {
    return null;
  }
  const createdAt = isFiniteNumber(entry.createdAt) ? entry.createdAt : now - position;
  const updatedAt = isFiniteNumber(entry.updatedAt) ? entry.updatedAt : createdAt;
  const completedAt = isFiniteNumber(entry.completedAt) ? entry.completedAt : updatedAt;
  return {
    id: entry.id,
    title: entry.title,
    dueAt: entry.dueAt,
    completed: entry.completed,
    createdAt,
    updatedAt,
    completedAt: entry.completed ? completedAt : null,
    repeat: isTodoRepeat(entry.repeat) ? entry.repeat : "none",
    notifiedAt: isFiniteNumber(entry.notifiedAt) ? entry.notifiedAt : null,
  };
}

function storedEntries(value: unknown): unknown[] | null {
  if (Array.isArray(value)) return value;
  if (isFields(value) && Array.isArray(value.items)) return value.items;
  return null;
}

function isRecognisedTodoValue(value: unknown): boolean {
  return storedEntries(value) !== null;
}

function normalizeEntries(entries: readonly unknown[], now: number): TodoItem[] {
  return entries
    .map((entry, position) => normalizeTodo(entry, position, now))
    .filter((todo): todo is TodoItem => todo !== null);
}

/** The normalised stored list; empty when nothing valid is stored. Never writes. */
export function loadTodos(
  storage: Storage | undefined = pageStorage(),
  now = Date.now(),
): TodoItem[] {
  const stored = readStoredJson(todoStorageKey, storage);
  if (stored.state !== "read") return [];
  return normalizeEntries(storedEntries(stored.value) ?? [], now);
}

/**
 * Writes the list whole, keeping an unreadable stored value under the recovery key first.
 * `again`: see `writeStoredText`.
 */
export function saveTodos(
  list: readonly TodoItem[],
  storage: Storage | undefined = pageStorage(),
  again = false,
): boolean {
  return replaceStoredList(todoStorageKey, list, isRecognisedTodoValue, storage, again);
}

/** The main window's list at start, written back at once unless the stored value was unreadable. */
export function openTodoList(
  storage: Storage | undefined = pageStorage(),
  now = Date.now(),
): TodoItem[] {
  const stored = readStoredJson(todoStorageKey, storage);
  if (stored.state === "unreadable") return [];
  if (stored.state === "read" && !isRecognisedTodoValue(stored.value)) return [];
  const list =
    stored.state === "read" ? normalizeEntries(storedEntries(stored.value) ?? [], now) : [];
  writeStoredJson(todoStorageKey, list, storage);
  return list;
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** The local date (YYYY-MM-DD) and local time (HH:MM) of a time. */
export function localDateTimeParts(time: number = Date.now()): { date: string; time: string } {
  const at = new Date(time);
  const year = String(at.getFullYear()).padStart(4, "0");
  return {
    date: `${year}-${twoDigits(at.getMonth() + 1)}-${twoDigits(at.getDate())}`,
    time: `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`,
  };
}

const datePattern = /^(\d{4})-(\d{2})-(\d{2})$/;
const timePattern = /^(\d{2}):(\d{2})$/;

/** The local date at that minute, or null when the texts are no valid date and time. */
export function parseLocalDateTime(dateText: string, timeText: string): number | null {
  const date = datePattern.exec(dateText);
  const clock = timePattern.exec(timeText);
  if (!date || !clock) return null;
  const [year, month, day, hours, minutes] = [date[1], date[2], date[3], clock[1], clock[2]].map(
    Number,
  ) as [number, number, number, number, number];
  if (month < 1 || month > 12 || day < 1 || hours > 23 || minutes > 59) return null;
  const at = new Date(2000, 0, 1, 0, 0, 0, 0);
  at.setFullYear(year, month - 1, day);
  if (at.getDate() !== day) return null;
  at.setHours(hours, minutes, 0, 0);
  return at.getTime();
}

/** The due time `days` local calendar days after `due`, at the same local clock time. */
function addLocalDays(due: Date, days: number): number {
  const at = new Date(due.getTime());
  at.setFullYear(due.getFullYear(), due.getMonth(), due.getDate() + days);
  at.setHours(due.getHours(), due.getMinutes(), due.getSeconds(), due.getMilliseconds());
  return at.getTime();
}

/** The first repetition of the due time later than now (at least one step on), or null. */
export function nextOccurrence(dueAt: number, repeat: TodoRepeat, now: number): number | null {
  if (repeat === "none") return null;
  const due = new Date(dueAt);
  if (!Number.isFinite(due.getTime()) || !Number.isFinite(now)) return null;
  const stepDays = repeat === "daily" ? 1 : 7;
  // Start near the answer: a day's length differs by at most a few hours, so one step less is safe.
  const behind = Math.floor((now - dueAt) / (stepDays * 86_400_000)) - 1;
  let steps = Math.max(1, behind);
  let next = addLocalDays(due, steps * stepDays);
  while (Number.isFinite(next) && next <= now) {
    steps += 1;
    next = addLocalDays(due, steps * stepDays);
  }
  return Number.isFinite(next) ? next : null;
}

/** Whether the reminder for the current due time is due: open, due and not yet raised for it. */
export function isTodoDue(todo: TodoItem, now: number): boolean {
  return (
    !todo.completed &&
    todo.dueAt <= now &&
    (todo.notifiedAt === null || todo.notifiedAt < todo.dueAt)
  );
}

export function markTodoNotified(todo: TodoItem, now: number): TodoItem {
  return { ...todo, notifiedAt: now, updatedAt: Math.max(todo.updatedAt, now) };
}

export function completeTodo(todo: TodoItem, now: number): TodoItem {
  const next = nextOccurrence(todo.dueAt, todo.repeat, now);
  if (next !== null) {
    return {
      ...todo,
      dueAt: next,
      completed: false,
      completedAt: null,
      notifiedAt: null,
      updatedAt: now,
    };
  }
  return { ...todo, completed: true, completedAt: now, updatedAt: now };
}

export function reopenTodo(todo: TodoItem, now: number): TodoItem {
  return { ...todo, completed: false, completedAt: null, notifiedAt: null, updatedAt: now };
}

/** Moves the due time on by the minutes, counted from the old due time; the reminder mark stays. */
export function snoozeTodo(todo: TodoItem, minutes: number, now: number): TodoItem {
  return {
    ...todo,
    dueAt: todo.dueAt + minutes * minuteMs,
    completed: false,
    completedAt: null,
    updatedAt: now,
  };
}

function endOfLocalDay(now: number): number {
  const end = new Date(now);
  end.setHours(23, 59, 59, 999);
  return end.getTime();
}

export function isTodoInTab(todo: TodoItem, tab: TodoTab, now: number): boolean {
  if (tab === "completed") return todo.completed;
  if (todo.completed) return false;
  const dueToday = todo.dueAt <= endOfLocalDay(now);
  return tab === "today" ? dueToday : !dueToday;
}

/** Open before completed, then the earlier due time first. */
export function compareTodos(a: TodoItem, b: TodoItem): number {
  if (a.completed !== b.completed) return a.completed ? 1 : -1;
  return a.dueAt - b.dueAt;
}

export function sortTodos(list: readonly TodoItem[]): TodoItem[] {
  return list.map((todo) => ({ ...todo })).sort(compareTodos);
}

export function mergeTodos(
  current: readonly TodoItem[],
  imported: readonly TodoItem[],
): TodoItem[] {
  return sortTodos(mergeById(current, imported));
}

/** An imported to-do list, whole, or the reason it cannot be taken. */
export function parseTodoList(input: unknown, now: number = Date.now()): ListImport<TodoItem> {
  const parsed = parseJsonInput(input);
  if (!parsed.ok) return { ok: false, error: unreadableJsonText };
  const entries = importedEntries(parsed.value, "pomizell-todos", "items");
  if (!entries) return { ok: false, error: notTodoBackupText };
  const imported = importList(
    entries,
    (entry, position) => normalizeTodo(entry, position, now),
    invalidTodoEntrySuffix,
    duplicateTodoIdText,
  );
  return imported;
}

/**
 * Imported to-dos as the editor keeps them, against the current list: a title over the limit is
 * cut (never inside a character) unless the current to-do of that id holds the same title, so
 * that reading back one's own export changes nothing.
 */
export function fitImportedTodos(
  imported: readonly TodoItem[],
  current: readonly TodoItem[],
): TodoItem[] {
  const currentTitles = new Map(current.map((todo) => [todo.id, todo.title]));
  return imported.map((todo) => ({
    ...todo,
    title:
      currentTitles.get(todo.id) === todo.title ? todo.title : cutText(todo.title, todoTitleLimit),
  }));
}
