import { pageStorage } from "../storage/pageStorage";
import { cutText } from "../storage/cutText";
import { textHash } from "../storage/textHash";
import { readStoredJson, replaceStoredList, writeStoredJson } from "../storage/storedJson";

// The memo list in web storage, shared by the main window and every sticky-note window.
//
// The main window starts with `openMemoList`, which writes the stored value back in normalised
// form only when it could be read; a value it cannot read stays untouched until the first change
// is saved with `saveMemos`, which first copies it under the recovery key.

export const memoStorageKey = "pomizell-desktop:memos:v1";
export const memoColors = ["yellow", "pink", "mint", "lavender"] as const;
export type MemoColor = (typeof memoColors)[number];
export const memoTextLimit = 1000;
export const memoLimit = 40;

export interface Memo {
  id: string;
  text: string;
  color: MemoColor;
  pinned: boolean;
  createdAt: number;
  updatedAt: number;
}

export interface CapacityStatus {
  level: "ok" | "near" | "full";
  count: number;
  limit: number;
  remaining: number;
}

export type ListImport<T> = { ok: true; list: T[] } | { ok: false; error: string };

export const unreadableJsonText = "JSON 파일을 읽을 수 없어요.";
export const notMemoBackupText = "포미젤 메모 백업 파일이 아니에요.";
export const invalidMemoEntrySuffix = "번째 메모 데이터가 올바르지 않아요.";
export const duplicateMemoIdText = "같은 메모 ID가 중복되어 있어요.";

type Fields = Record<string, unknown>;

export function isFields(value: unknown): value is Fields {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

export function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function isMemoColor(value: unknown): value is MemoColor {
  return typeof value === "string" && (memoColors as readonly string[]).includes(value);
}

/** A list store's capacity; a negative or fractional count is taken as max(0, floor(count)). */
export function capacityStatus(count: number, limit: number, nearFrom: number): CapacityStatus {
  const whole = Number.isFinite(count) ? Math.max(0, Math.floor(count)) : 0;
  const level = whole >= limit ? "full" : whole >= nearFrom ? "near" : "ok";
  return { level, count: whole, limit, remaining: Math.max(0, limit - whole) };
}

export function memoCapacity(count: number): CapacityStatus {
  return capacityStatus(count, memoLimit, 36);
}

export interface IdSources {
  randomUUID?: () => string;
  getRandomValues?: (array: Uint32Array) => Uint32Array;
  now?: () => number;
}

function platformIdSources(): IdSources {
  const platform = globalThis.crypto as Partial<Crypto> | undefined;
  return {
    randomUUID: platform?.randomUUID?.bind(platform),
    getRandomValues: platform?.getRandomValues?.bind(platform) as IdSources["getRandomValues"],
  };
}

function randomWords(sources: IdSources): number[] {
  const words = new Uint32Array(4);
  if (sources.getRandomValues) {
    sources.getRandomValues(words);
  } else {
    for (let i = 0; i < words.length; i += 1) words[i] = Math.floor(Math.random() * 2 ** 32);
  }
  return [...words];
}

/** A random UUID where the platform has one, else the prefix, the time and four random words. */
export function createId(prefix: string, sources: IdSources = platformIdSources()): string {
  if (sources.randomUUID) return sources.randomUUID();
  const time = Math.max(0, Math.floor((sources.now ?? Date.now)()));
  const parts = [time, ...randomWords(sources)].map((part) => part.toString(36));
  return [prefix, ...parts].join("-");
}

/** A stored or imported entry as a memo, or null when its id or text is not a text. */
export function normalizeMemo(
  entry: unknown,
  position: number,
  now: number = Date.now(),
): Memo | null {
  if (!isFields(entry) || typeof entry.id !== "string" || typeof entry.text !== "string") {
    return null;
  }
  const createdAt = isFiniteNumber(entry.createdAt) ? entry.createdAt : now - position;
  return {
    id: entry.id,
    text: entry.text,
    color: isMemoColor(entry.color) ? entry.color : "yellow",
    pinned: typeof entry.pinned === "boolean" ? entry.pinned : true,
    createdAt,
    updatedAt: isFiniteNumber(entry.updatedAt) ? entry.updatedAt : createdAt,
  };
}

/** The entries of a stored value: a list, or an object's list under `notes`; else none. */
function storedEntries(value: unknown): unknown[] | null {
  if (Array.isArray(value)) return value;
  if (isFields(value) && Array.isArray(value.notes)) return value.notes;
  return null;
}

function isRecognisedMemoValue(value: unknown): boolean {
  return storedEntries(value) !== null;
}

function normalizeEntries(entries: readonly unknown[], now: number): Memo[] {
  return entries
    .map((entry, position) => normalizeMemo(entry, position, now))
    .filter((memo): memo is Memo => memo !== null);
}

/** The normalised stored list; empty when nothing valid is stored. Never writes. */
export function loadMemos(storage: Storage | undefined = pageStorage(), now = Date.now()): Memo[] {
  const stored = readStoredJson(memoStorageKey, storage);
  if (stored.state !== "read") return [];
  return normalizeEntries(storedEntries(stored.value) ?? [], now);
}

/**
 * Writes the list whole. A stored value that could not be read is first copied under the
 * recovery key; false when the storage refuses either write. `again`: see `writeStoredText`.
 */
export function saveMemos(
  list: readonly Memo[],
  storage: Storage | undefined = pageStorage(),
  again = false,
): boolean {
  return replaceStoredList(memoStorageKey, list, isRecognisedMemoValue, storage, again);
}

/**
 * The main window's list at start: `loadMemos`, written back at once as a bare normalised list
 * when the stored value was readable (or absent). An unreadable value is left as it is.
 */
export function openMemoList(
  storage: Storage | undefined = pageStorage(),
  now = Date.now(),
): Memo[] {
  const stored = readStoredJson(memoStorageKey, storage);
  if (stored.state === "unreadable") return [];
  if (stored.state === "read" && !isRecognisedMemoValue(stored.value)) return [];
  const list =
    stored.state === "read" ? normalizeEntries(storedEntries(stored.value) ?? [], now) : [];
  writeStoredJson(memoStorageKey, list, storage);
  return list;
}

export interface StoredMemoUpdate {
  /** The updated memo, or null when no memo has the id. */
  memo: Memo | null;
  /** Whether the write landed; when it did not, storage holds what it held before. */
  saved: boolean;
}

/** The memo with the patch's fields: the text cut to its limit, a known colour, `updatedAt` now. */
export function patchMemo(memo: Memo, patch: Partial<Memo>, now: number = Date.now()): Memo {
  return {
    id: memo.id,
    text: typeof patch.text === "string" ? cutText(patch.text, memoTextLimit) : memo.text,
    color: isMemoColor(patch.color) ? patch.color : memo.color,
    pinned: typeof patch.pinned === "boolean" ? patch.pinned : memo.pinned,
    createdAt: isFiniteNumber(patch.createdAt) ? patch.createdAt : memo.createdAt,
    updatedAt: now,
  };
}

/**
 * Puts one memo in place of the stored one of its id in one step (read, change, write), as
 * sticky-note windows do; the list is written back also when no memo has the id. `again`: see
 * `writeStoredText`.
 */
export function storeMemo(
  memo: Memo,
  storage: Storage | undefined = pageStorage(),
  again = false,
): boolean {
  const list = loadMemos(storage);
  const index = list.findIndex((stored) => stored.id === memo.id);
  if (index >= 0) list[index] = memo;
  return saveMemos(list, storage, again);
}

/** Changes one memo in storage in one step (read, change, write). */
export function updateStoredMemo(
  id: string,
  patch: Partial<Memo>,
  storage: Storage | undefined = pageStorage(),
  now: number = Date.now(),
): StoredMemoUpdate {
  const found = loadMemos(storage, now).find((memo) => memo.id === id);
  const updated = found ? patchMemo(found, patch, now) : null;
  if (updated) return { memo: updated, saved: storeMemo(updated, storage) };
  return { memo: null, saved: saveMemos(loadMemos(storage, now), storage) };
}

/**
 * What a window shows of one memo when another window stored it while a change made here is
 * unsaved: the later change wins, the incoming one on a tie; a memo gone from storage is gone.
 */
export function newerMemo(shown: Memo | null, incoming: Memo | null): Memo | null {
  return shown && incoming && shown.updatedAt > incoming.updatedAt ? shown : incoming;
}

/** Calls the listener with the reloaded list whenever another window changes the memo key. */
export function subscribeStoredMemos(
  listener: (memos: Memo[]) => void,
  storage: Storage | undefined = pageStorage(),
): () => void {
  if (typeof window === "undefined") return () => undefined;
  const onStorage = (event: StorageEvent) => {
    if (event.key === memoStorageKey || event.key === null) listener(loadMemos(storage));
  };
  window.addEventListener("storage", onStorage);
  return () => window.removeEventListener("storage", onStorage);
}

/** A text parsed as JSON; any other value is taken as already parsed. */
export function parseJsonInput(input: unknown): { ok: true; value: unknown } | { ok: false } {
  if (typeof input !== "string") return { ok: true, value: input };
  try {
    return { ok: true, value: JSON.parse(input) as unknown };
  } catch {
    return { ok: false };
  }
}

/** The entries of an import: a list, or an object of the given format with a list under `key`. */
export function importedEntries(value: unknown, format: string, key: string): unknown[] | null {
  if (Array.isArray(value)) return value;
  if (isFields(value) && value.format === format && Array.isArray(value[key])) {
    return value[key] as unknown[];
  }
  return null;
}

/** Normalises every entry or fails at the first bad one; ids must be unique. */
export function importList<T extends { id: string }>(
  entries: readonly unknown[],
  normalize: (entry: unknown, position: number) => T | null,
  invalidEntrySuffix: string,
  duplicateIdText: string,
): ListImport<T> {
  const list: T[] = [];
  for (const [position, entry] of entries.entries()) {
    const normalized = normalize(entry, position);
    if (!normalized) return { ok: false, error: `${position + 1}${invalidEntrySuffix}` };
    list.push(normalized);
  }
  const ids = new Set(list.map((item) => item.id));
  return ids.size === list.length ? { ok: true, list } : { ok: false, error: duplicateIdText };
}

const stickyNoteIdPattern = /^[A-Za-z0-9-]{1,64}$/;

/** Whether the host opens a sticky-note window for the id: 1 to 64 of A-Z, a-z, 0-9 and "-". */
export function isStickyNoteId(id: string): boolean {
  return stickyNoteIdPattern.test(id);
}

/** An imported memo list, whole, or the reason it cannot be taken. */
export function parseMemoList(input: unknown, now: number = Date.now()): ListImport<Memo> {
  const parsed = parseJsonInput(input);
  if (!parsed.ok) return { ok: false, error: unreadableJsonText };
  const entries = importedEntries(parsed.value, "pomizell-memos", "notes");
  if (!entries) return { ok: false, error: notMemoBackupText };
  const imported = importList(
    entries,
    (entry, position) => normalizeMemo(entry, position, now),
    invalidMemoEntrySuffix,
    duplicateMemoIdText,
  );
  return imported;
}

/**
 * The id an imported memo takes when the host would refuse its own for a sticky note. It follows
 * from the original id alone, so importing the same file again finds the memo it made before.
 */
export function importedMemoId(originalId: string): string {
  return `memo-import-${textHash(originalId)}`;
}

/**
 * Imported memos as the pad would have made them, against the current list: an id the host
 * would refuse becomes `importedMemoId` (unless the current list holds that very id), and a text
 * over the limit is cut (never inside a character) unless the current memo of that id holds the
 * same text, so that reading back one's own export changes nothing.
 */
export function fitImportedMemos(
  imported: readonly Memo[],
  current: readonly Memo[],
  newId: () => string = () => createId("memo"),
): Memo[] {
  const currentById = new Map(current.map((memo) => [memo.id, memo]));
  const taken = new Set(imported.map((memo) => memo.id));
  return imported.map((memo) => {
    let id = memo.id;
    if (!isStickyNoteId(id) && !currentById.has(id)) {
      id = importedMemoId(memo.id);
      // Only a file made to collide names a derived id itself: such a memo gets a fresh one.
      if (taken.has(id)) id = newId();
      taken.add(id);
    }
    const kept = currentById.get(id)?.text === memo.text;
    return { ...memo, id, text: kept ? memo.text : cutText(memo.text, memoTextLimit) };
  });
}

/** Current and imported records by id: the larger `updatedAt` wins, the imported one on a tie. */
export function mergeById<T extends { id: string; updatedAt: number }>(
  current: readonly T[],
  imported: readonly T[],
): T[] {
  const byId = new Map<string, T>();
  for (const item of current) byId.set(item.id, { ...item });
  for (const item of imported) {
    const known = byId.get(item.id);
    if (!known || item.updatedAt >= known.updatedAt) byId.set(item.id, { ...item });
  }
  return [...byId.values()];
}

export function sortMemos(list: readonly Memo[]): Memo[] {
  return list.map((memo) => ({ ...memo })).sort((a, b) => b.updatedAt - a.updatedAt);
}

export function mergeMemos(current: readonly Memo[], imported: readonly Memo[]): Memo[] {
  return sortMemos(mergeById(current, imported));
}

function sameMemo(a: Memo | undefined, b: Memo): boolean {
  return a !== undefined && JSON.stringify(a) === JSON.stringify(b);
}

/**
 * A list another window stored, with this window's unsaved changes kept: memos added or changed
 * here (`shown` against `stored`) replace theirs in place unless the stored one is newer
 * (`newerMemo`) or, when the list lacks them, go to the front; memos deleted here stay deleted.
 */
export function keepUnsavedMemos(
  stored: readonly Memo[],
  shown: readonly Memo[],
  incoming: readonly Memo[],
): Memo[] {
  const storedById = new Map(stored.map((memo) => [memo.id, memo]));
  const shownIds = new Set(shown.map((memo) => memo.id));
  const unsaved = new Map(
    shown.filter((memo) => !sameMemo(storedById.get(memo.id), memo)).map((m) => [m.id, m]),
  );
  const deletedHere = new Set(stored.filter((memo) => !shownIds.has(memo.id)).map((m) => m.id));
  const incomingIds = new Set(incoming.map((memo) => memo.id));
  const missing = [...unsaved.values()].filter((memo) => !incomingIds.has(memo.id));
  const kept = incoming
    .filter((memo) => !deletedHere.has(memo.id))
    .map((memo) => newerMemo(unsaved.get(memo.id) ?? null, memo) ?? memo);
  return [...missing, ...kept];
}
