import type { Alert } from "../alerts/alert";
import type { BubbleMessage } from "../bubble/bubbleMessage";
import type { BgmCatalogue } from "../music/bgmCatalogue";
import type { Memo as StoredMemo } from "../memos/memoStore";
import type { Settings } from "../settings/settings";
import type { TodoItem } from "../todos/todoStore";

// What the main widget hands to its panels. Every panel body receives the whole record and takes
// what it needs; state setters take a new list or an update of the latest list.

export type ListUpdate<T> = T[] | ((current: T[]) => T[]);

export interface WidgetPanelProps<Memo = StoredMemo, Todo = TodoItem> {
  // Settings panel
  settings: Settings;
  updateSettings: (patch: Partial<Settings>) => void;
  setAlwaysOnTop: (enabled: boolean) => Promise<void>;
  setAutostart: (enabled: boolean) => Promise<void>;
  setNotifications: (enabled: boolean) => Promise<void>;
  permissionGranted: boolean;
  lastSyncAt: number | null;
  updateLabel: string;
  /** The host's text when the protected store refused the access code, else null. */
  accessCodeFailure: string | null;
  // Alert centre
  alerts: Alert[];
  runAlertAction: (alert: Alert) => Promise<void>;
  markGeneralAlertsRead: () => void;
  deleteAlert: (alert: Alert) => void;
  deleteAllAlerts: () => void;
  // Memo pad and to-do list (the backup reads and replaces both)
  memos: Memo[];
  setMemos: (update: ListUpdate<Memo>) => void;
  openStickyNote: (memo: { id: string; pinned: boolean }) => Promise<void>;
  todos: Todo[];
  setTodos: (update: ListUpdate<Todo>) => void;
  // Music player
  bgmCatalogue: BgmCatalogue;
  /** True once the server's playlist has answered or failed. */
  bgmCatalogueReady: boolean;
  volume: number;
  setVolume: (volume: number) => void;
  /** A passing bubble message (dropped while an alert occupies the bubble). */
  showTransientBubble: (message: BubbleMessage, durationMs?: number) => void;
}
