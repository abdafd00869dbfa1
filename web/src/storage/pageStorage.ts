// The one writer of the page's web storage: every store, cell and panel writes through here, so
// that what the start found decides for every write, whoever makes it and whenever its cell was
// made. Until the start's answer is in, writes stay in memory (and reads see them); once it is in
// they go to storage, or, when storage could not be read at start, nowhere for the rest of the
// run: what it holds on the disk is not known, and a write would replace it once the disk is
// mended.

type WriteGate = "open" | "awaiting-start" | "held";

let gate: WriteGate = "open";
// Writes made while the start's answer is not in, per storage and key; null removes the key.
const awaitingStart = new Map<Storage, Map<string, string | null>>();

/** The page's web storage, or none when it cannot be reached. Read it; write through here. */
export function pageStorage(): Storage | undefined {
  try {
    if (typeof window === "undefined") return undefined;
    return window.localStorage;
  } catch {
    return undefined;
  }
}

function put(storage: Storage, key: string, text: string | null): void {
  if (text === null) storage.removeItem(key);
  else storage.setItem(key, text);
}

function change(storage: Storage | undefined, key: string, text: string | null): boolean {
  if (!storage || gate === "held") return false;
  if (gate === "awaiting-start") {
    const writes = awaitingStart.get(storage) ?? new Map<string, string | null>();
    writes.set(key, text);
    awaitingStart.set(storage, writes);
    return true;
  }
  try {
    put(storage, key, text);
    return true;
  } catch {
    return false;
  }
}

/** Writes the text under the key; false when there is no storage, it refuses, or writes are held. */
export function writeStorageText(storage: Storage | undefined, key: string, text: string): boolean {
  return change(storage, key, text);
}

/** Removes the key; false when there is no storage, it refuses, or writes are held. */
export function removeStorageKey(storage: Storage | undefined, key: string): boolean {
  return change(storage, key, null);
}

/** The key's text, a write still waiting for the start's answer included. May throw. */
export function readStorageText(storage: Storage, key: string): string | null {
  const waiting = awaitingStart.get(storage);
  if (waiting?.has(key)) return waiting.get(key) ?? null;
  return storage.getItem(key);
}

/** From now until `answerStart`, writes stay in memory: the page has just started. */
export function awaitStartAnswer(): void {
  gate = "awaiting-start";
  awaitingStart.clear();
}

/**
 * The start's answer: with `held`, storage could not be read at start, and no write reaches it
 * for the rest of the run (those made meanwhile are dropped); else those go to storage now.
 */
export function answerStart(held: boolean): void {
  gate = held ? "held" : "open";
  const writes = [...awaitingStart];
  awaitingStart.clear();
  if (held) return;
  for (const [storage, texts] of writes) {
    for (const [key, text] of texts) {
      try {
        put(storage, key, text);
      } catch {
        // What was written before the answer is the start's own write-back; the next change
        // writes again.
      }
    }
  }
}

/** Whether writes are held for the rest of the run. */
export function storageWritesHeld(): boolean {
  return gate === "held";
}
