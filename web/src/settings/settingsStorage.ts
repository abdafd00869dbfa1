import { pageStorage, writeStorageText } from "../storage/pageStorage";
import { readStoredJson } from "../storage/storedJson";
import { accessCodeKeeper, type AccessCodeKeeper } from "./accessCodeKeeper";
import { defaultSettings, normalizeAccessCode, normalizeSettings, type Settings } from "./settings";

export const settingsStorageKey = "pomizell-desktop:settings:v1";

/** The stored record: {} when none is stored, null when the stored text is not JSON. */
function readStoredValue(storage: Storage | undefined): unknown {
  const stored = readStoredJson(settingsStorageKey, storage);
  if (stored.state === "absent") return {};
  return stored.state === "read" ? stored.value : null;
}

/** The access code of a record stored before the code moved to the protected store. */
function codeOfStoredRecord(storage: Storage | undefined): string {
  const stored = readStoredValue(storage);
  if (stored === null || typeof stored !== "object") return "";
  return normalizeAccessCode((stored as Record<string, unknown>).messageAccessCode);
}

/**
 * A complete, valid record from web storage. Never fails. The access code is the one of an old
 * record, if any, until `loadProtectedAccessCode` has asked the protected store.
 */
export function loadSettings(storage: Storage | undefined = pageStorage()): Settings {
  const stored = readStoredValue(storage);
  return stored === null ? defaultSettings() : normalizeSettings(stored);
}

/** The code in the protected store, or the old record's code moved there. */
export function loadProtectedAccessCode(
  storage: Storage | undefined = pageStorage(),
  keeper: AccessCodeKeeper = accessCodeKeeper(),
): Promise<string> {
  return keeper.load(codeOfStoredRecord(storage));
}

/**
 * Writes the record without the access code and hands the code to the protected store. An old
 * record's code stays where it was until the store has taken a code, so a store that fails
 * loses nothing.
 */
export function saveSettings(
  settings: Settings,
  storage: Storage | undefined = pageStorage(),
  keeper: AccessCodeKeeper = accessCodeKeeper(),
): boolean {
  keeper.keep(settings.messageAccessCode);
  const { messageAccessCode: _code, ...record } = settings;
  const oldCode = keeper.isSecured() ? "" : codeOfStoredRecord(storage);
  const written = oldCode === "" ? record : { ...record, messageAccessCode: oldCode };
  return writeStorageText(storage, settingsStorageKey, JSON.stringify(written));
}
