import { pageStorage, readStorageText, writeStorageText } from "./pageStorage";

// Every store reads its web-storage key through here, so that "nothing stored" and "something
// stored that cannot be read" never look alike: the first may be overwritten freely, the second
// holds the user's data in a form this version does not understand.

export type StoredJson =
  | { state: "absent" }
  | { state: "unreadable"; text: string }
  | { state: "read"; text: string; value: unknown };

const absent: StoredJson = { state: "absent" };

/** The key's JSON. Storage that cannot be reached, or a read that throws, counts as absent. */
export function readStoredJson(
  key: string,
  storage: Storage | undefined = pageStorage(),
): StoredJson {
  let text: string | null;
  try {
    text = storage ? readStorageText(storage, key) : null;
  } catch {
    return absent;
  }
  if (text === null) return absent;
  try {
    return { state: "read", text, value: JSON.parse(text) as unknown };
  } catch {
    return { state: "unreadable", text };
  }
}

/** Writes the value's JSON under the key; false when there is no storage or it refuses. */
export function writeStoredJson(
  key: string,
  value: unknown,
  storage: Storage | undefined = pageStorage(),
  again = false,
): boolean {
  return writeStoredText(key, JSON.stringify(value), storage, again);
}

/**
 * Writes the text under the key. `again`: the text must go to the disk even when storage holds
 * it already (a write the disk refused stays in storage's memory), but the engine passes over a
 * write of the value it holds; it is then written with a newline after it, which JSON ignores.
 */
export function writeStoredText(
  key: string,
  text: string,
  storage: Storage | undefined = pageStorage(),
  again = false,
): boolean {
  if (!storage) return false;
  let held: string | null;
  try {
    held = again ? readStorageText(storage, key) : null;
  } catch {
    held = null;
  }
  return writeStorageText(storage, key, held === text ? `${text}\n` : text);
}

/** The key under which a store keeps a stored text it could not read before overwriting it. */
export function recoveryKeyFor(key: string): string {
  return `${key}:recovery`;
}

/**
 * Replaces a list store's value. When the value now stored is one the store does not recognise
 * (`isRecognised` false: unreadable, or of a shape the store cannot take entries from), its text
 * is first copied under the recovery key; when that copy fails nothing is written, so the text is
 * never lost.
 */
export function replaceStoredList(
  key: string,
  list: readonly unknown[],
  isRecognised: (value: unknown) => boolean,
  storage: Storage | undefined = pageStorage(),
  again = false,
): boolean {
  const stored = readStoredJson(key, storage);
  const keep =
    stored.state === "unreadable" || (stored.state === "read" && !isRecognised(stored.value));
  if (keep && !writeStoredText(recoveryKeyFor(key), stored.text, storage)) return false;
  return writeStoredJson(key, list, storage, again);
}
