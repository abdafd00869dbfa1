import {
  fitImportedMemos,
  isFields,
  mergeMemos,
  notMemoBackupText,
  parseMemoList,
  sortMemos,
  unreadableJsonText,
  type Memo,
} from "../memos/memoStore";
import {
  fitImportedTodos,
  mergeTodos,
  notTodoBackupText,
  parseTodoList,
  sortTodos,
  type TodoItem,
} from "../todos/todoStore";

// The backup file of memos and to-dos: its text, its reading and how it is applied.

export const backupFormat = "pomizell-desktop-backup";
export const notAppBackupText = "포미젤 앱 백업 파일이 아니에요.";
export const badExportTimeText = "백업 생성 시간이 올바르지 않아요.";

export type BackupMode = "merge" | "replace";

export interface BackupFile {
  format: typeof backupFormat;
  version: 1;
  exportedAt: string;
  memos: Memo[];
  todos: TodoItem[];
}

export interface BackupLists {
  memos: Memo[];
  todos: TodoItem[];
}

export type ParsedBackup = { ok: true; backup: BackupFile } | { ok: false; error: string };

/** The file's text: two-space indentation, no newline at the end. */
export function buildBackupJson(
  memos: readonly Memo[],
  todos: readonly TodoItem[],
  exportedAt: number = Date.now(),
): string {
  const file: BackupFile = {
    format: backupFormat,
    version: 1,
    exportedAt: new Date(exportedAt).toISOString(),
    memos: [...memos],
    todos: [...todos],
  };
  return JSON.stringify(file, null, 2);
}

/** "pomizell-backup-" and the export's UTC date. */
export function backupFileName(exportedAt: number): string {
  return `pomizell-backup-${new Date(exportedAt).toISOString().slice(0, 10)}.json`;
}

// A list given as a text would be parsed as JSON by the list import; in a file it is no list.
function listValue(value: unknown): unknown {
  return typeof value === "string" ? null : value;
}

/** The file read whole, stopping at the first failure with its text. */
export function parseBackup(text: string, now: number = Date.now()): ParsedBackup {
  let value: unknown;
  try {
    value = JSON.parse(text) as unknown;
  } catch {
    return { ok: false, error: unreadableJsonText };
  }
  if (!isFields(value) || value.format !== backupFormat || value.version !== 1) {
    return { ok: false, error: notAppBackupText };
  }
  const { exportedAt } = value;
  if (typeof exportedAt !== "string" || !Number.isFinite(Date.parse(exportedAt))) {
    return { ok: false, error: badExportTimeText };
  }
  const memos = parseMemoList(listValue(value.memos), now);
  if (!memos.ok) return { ok: false, error: memos.error || notMemoBackupText };
  const todos = parseTodoList(listValue(value.todos), now);
  if (!todos.ok) return { ok: false, error: todos.error || notTodoBackupText };
  return {
    ok: true,
    backup: { format: backupFormat, version: 1, exportedAt, memos: memos.list, todos: todos.list },
  };
}

/**
 * The lists after the import: the file's alone ("replace"), or merged by id ("merge"). The file's
 * records are first fitted to what the pad and the editor keep (`fitImportedMemos`,
 * `fitImportedTodos`), which leaves what the current lists already hold as it stands.
 */
export function applyBackup(
  current: BackupLists,
  backup: BackupFile,
  mode: BackupMode | string,
): BackupLists {
  const memos = fitImportedMemos(backup.memos, current.memos);
  const todos = fitImportedTodos(backup.todos, current.todos);
  if (mode === "replace") return { memos: sortMemos(memos), todos: sortTodos(todos) };
  return { memos: mergeMemos(current.memos, memos), todos: mergeTodos(current.todos, todos) };
}

export function importResultText(backup: BackupFile, mode: BackupMode | string): string {
  const action = mode === "replace" ? "교체" : "병합";
  return `${backup.memos.length}개 메모와 ${backup.todos.length}개 할 일을 ${action}했어요.`;
}
