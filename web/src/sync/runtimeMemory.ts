import { pageStorage } from "../storage/pageStorage";
import { readStoredJson, writeStoredJson } from "../storage/storedJson";

// What the alert rules have already seen, kept across restarts so that every event is announced
// once. The page is its only writer, but a value written by another version (or by hand) must not
// break every later pass: each key is checked on load and a key of the wrong type is dropped.

export const runtimeMemoryStorageKey = "pomizell-desktop:runtime:v1";
export const seenRoomCodeLimit = 24;

export interface RuntimeMemory {
  seenShopUpdateIds?: string[];
  lastExpeditionId?: string;
  hungerWarningActive?: boolean;
  onAirRooms?: Record<string, number>;
  onAirSeenRoomCodes?: Record<string, string[]>;
  lastAnnouncementId?: string;
  lastYoutubeVideoId?: string;
  lastYoutubeVideoChannelId?: string;
  lastYoutubeLiveVideoId?: string;
  lastYoutubeLiveChannelId?: string;
  lastReplyEventId?: string;
  lastReplyArrivedAt?: number;
}

/** Keys to replace; a key given with the value undefined is removed. */
export type RuntimeMemoryPatch = { [K in keyof RuntimeMemory]?: RuntimeMemory[K] | undefined };

type Fields = Record<string, unknown>;

function isFields(value: unknown): value is Fields {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

const isText = (value: unknown): value is string => typeof value === "string";
const isFiniteNumber = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

function textList(value: unknown): string[] | undefined {
  return Array.isArray(value) ? value.filter(isText) : undefined;
}

/** An object's entries that pass the reader; entries that do not are dropped. */
function mapOf<T>(
  value: unknown,
  read: (entry: unknown) => T | undefined,
): Record<string, T> | undefined {
  if (!isFields(value)) return undefined;
  const entries = Object.entries(value).map(([key, entry]) => [key, read(entry)] as const);
  // fromEntries defines own keys, so even a key named "__proto__" stays a plain entry.
  return Object.fromEntries(entries.filter(([, entry]) => entry !== undefined)) as Record<
    string,
    T
  >;
}

const readers: { [K in keyof RuntimeMemory]-?: (value: unknown) => RuntimeMemory[K] } = {
  seenShopUpdateIds: textList,
  lastExpeditionId: (value) => (isText(value) ? value : undefined),
  hungerWarningActive: (value) => (typeof value === "boolean" ? value : undefined),
  onAirRooms: (value) => mapOf(value, (entry) => (isFiniteNumber(entry) ? entry : undefined)),
  onAirSeenRoomCodes: (value) =>
    mapOf(value, (entry) => textList(entry)?.slice(-seenRoomCodeLimit)),
  lastAnnouncementId: (value) => (isText(value) ? value : undefined),
  lastYoutubeVideoId: (value) => (isText(value) ? value : undefined),
  lastYoutubeVideoChannelId: (value) => (isText(value) ? value : undefined),
  lastYoutubeLiveVideoId: (value) => (isText(value) ? value : undefined),
  lastYoutubeLiveChannelId: (value) => (isText(value) ? value : undefined),
  lastReplyEventId: (value) => (isText(value) ? value : undefined),
  lastReplyArrivedAt: (value) => (isFiniteNumber(value) ? value : undefined),
};

const memoryKeys = Object.keys(readers) as (keyof RuntimeMemory)[];

/** The memory from any parsed value: keys of the right type are kept, all others dropped. */
export function normalizeRuntimeMemory(value: unknown): RuntimeMemory {
  const memory: Record<string, unknown> = {};
  if (!isFields(value)) return memory;
  for (const key of memoryKeys) {
    if (!Object.hasOwn(value, key)) continue;
    const read = readers[key](value[key]);
    if (read !== undefined) memory[key] = read;
  }
  return memory as RuntimeMemory;
}

export function loadRuntimeMemory(storage: Storage | undefined = pageStorage()): RuntimeMemory {
  const stored = readStoredJson(runtimeMemoryStorageKey, storage);
  return stored.state === "read" ? normalizeRuntimeMemory(stored.value) : {};
}

export function saveRuntimeMemory(
  memory: RuntimeMemory,
  storage: Storage | undefined = pageStorage(),
): boolean {
  return writeStoredJson(runtimeMemoryStorageKey, memory, storage);
}

/** The old memory with the patch's keys replaced; keys given as undefined are removed. */
export function applyRuntimePatch(memory: RuntimeMemory, patch: RuntimeMemoryPatch): RuntimeMemory {
  const next: Record<string, unknown> = { ...memory };
  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined) delete next[key];
    else next[key] = value;
  }
  return next as RuntimeMemory;
}

/** The widget's memory for its lifetime: read once, written whole after every patch. */
export interface RuntimeMemoryCell {
  get(): RuntimeMemory;
  update(patch: RuntimeMemoryPatch): void;
}

export function createRuntimeMemoryCell(
  storage: Storage | undefined = pageStorage(),
  initial: RuntimeMemory = loadRuntimeMemory(storage),
): RuntimeMemoryCell {
  let memory = initial;
  return {
    get: () => memory,
    update(patch) {
      memory = applyRuntimePatch(memory, patch);
      saveRuntimeMemory(memory, storage);
    },
  };
}
