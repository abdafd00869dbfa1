import {
  pageStorage,
  readStorageText,
  removeStorageKey,
  writeStorageText,
} from "../storage/pageStorage";
import { memoStorageKey, saveMemos } from "../memos/memoStore";
import { recoveryKeyFor } from "../storage/storedJson";
import { saveTodos, todoStorageKey } from "../todos/todoStore";
import {
  applyBackup,
  backupFileName,
  buildBackupJson,
  importResultText,
  parseBackup,
  type BackupLists,
  type BackupMode,
} from "./backupFile";

// Moving the backup file in and out of the page.

export const importFailedText = "백업을 가져오지 못했어요.";
export const notUtf8Text = "UTF-8 텍스트가 아니라서 백업 파일을 읽을 수 없어요.";

/** The file's text, decoded strictly: bytes that are not UTF-8 refuse the file. */
async function fileText(file: Blob): Promise<string> {
  const bytes = await file.arrayBuffer();
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new Error(notUtf8Text);
  }
}

/** Offers the file as a download and lets the temporary link go on the next turn. */
export function exportBackup(lists: BackupLists, exportedAt: number = Date.now()): void {
  const text = buildBackupJson(lists.memos, lists.todos, exportedAt);
  const url = URL.createObjectURL(new Blob([text], { type: "application/json" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = backupFileName(exportedAt);
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

const storedKeys = [
  memoStorageKey,
  todoStorageKey,
  recoveryKeyFor(memoStorageKey),
  recoveryKeyFor(todoStorageKey),
];

function snapshot(storage: Storage): Map<string, string | null> {
  return new Map(storedKeys.map((key) => [key, readStorageText(storage, key)]));
}

function putBack(storage: Storage, before: Map<string, string | null>): void {
  for (const [key, text] of before) {
    // Putting back the old text needs no more room than it took before.
    if (text === null) removeStorageKey(storage, key);
    else writeStorageText(storage, key, text);
  }
}

/** Writes both lists, or neither: a refused write puts back what was stored before. */
export function storeBackupLists(lists: BackupLists, storage: Storage | undefined): boolean {
  if (!storage) return false;
  let before: Map<string, string | null>;
  try {
    before = snapshot(storage);
  } catch {
    return false;
  }
  if (saveMemos(lists.memos, storage) && saveTodos(lists.todos, storage)) return true;
  putBack(storage, before);
  return false;
}

/**
 * Reads the chosen file and applies it to the lists as they are once it has been read (`current`
 * is asked then). Fails with the file's error text, or with the import failure text when web
 * storage refuses the new lists (nothing changes).
 */
export async function importBackup(
  file: Blob,
  mode: BackupMode,
  current: () => BackupLists,
  storage: Storage | undefined = pageStorage(),
): Promise<{ lists: BackupLists; message: string }> {
  const parsed = parseBackup(await fileText(file));
  if (!parsed.ok) throw new Error(parsed.error);
  const lists = applyBackup(current(), parsed.backup, mode);
  if (!storeBackupLists(lists, storage)) throw new Error(importFailedText);
  return { lists, message: importResultText(parsed.backup, mode) };
}
