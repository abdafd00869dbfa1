import { createContext, useContext, type Context } from "react";
import type { Alert } from "../alerts/alert";
import type { Memo } from "../memos/memoStore";
import type { Settings } from "../settings/settings";
import type { StorageFault } from "../storage/storageFault";
import type { TodoItem } from "../todos/todoStore";

// What the main widget hands to the bodies of its panel slot: one small context per concern, so a
// body reads only what it shows and renders again only when that changes. State setters take a new
// list or an update of the latest list.

export type ListUpdate<T> = T[] | ((current: T[]) => T[]);

/** The memo pad's and the to-do list's lists (the backup reads and replaces both). */
export interface PanelLists {
  memos: Memo[];
  /** Replaces the memo list and stores it; false when web storage refused the write. */
  setMemos: (update: ListUpdate<Memo>) => boolean;
  /** Why the latest change of the memo list did not reach the disk, while it did not. */
  memoSaveFault: StorageFault | null;
  openStickyNote: (memo: { id: string; pinned: boolean }) => Promise<void>;
  todos: TodoItem[];
  setTodos: (update: ListUpdate<TodoItem>) => boolean;
  todoSaveFault: StorageFault | null;
  /** False until the start's answer on storage is in: the lists take no entry before. */
  storageKnown: boolean;
  /** Set when storage held nothing at start and cannot be written: the lists were not read. */
  unreadableAtStart: StorageFault | null;
  /** Both lists as they are now, for a handler that resumed after an await. */
  currentLists: () => { memos: Memo[]; todos: TodoItem[] };
}

/** The alert centre's list and what it does to the history. */
export interface PanelAlerts {
  alerts: Alert[];
  runAlertAction: (alert: Alert) => Promise<void>;
  markGeneralAlertsRead: () => void;
  deleteAlert: (alert: Alert) => void;
  deleteAllAlerts: () => void;
}

/** The settings record with its switches, and the widget's state that the settings panel shows. */
export interface PanelSettings {
  settings: Settings;
  updateSettings: (patch: Partial<Settings>) => void;
  setAlwaysOnTop: (enabled: boolean) => Promise<void>;
  setAutostart: (enabled: boolean) => Promise<void>;
  setNotifications: (enabled: boolean) => Promise<void>;
  permissionGranted: boolean;
  /** The host's text when start at login could not be switched, else null. */
  autostartFailure: string | null;
  lastSyncAt: number | null;
  updateLabel: string;
  /** The host's text when the protected store refused the access code, else null. */
  accessCodeFailure: string | null;
}

export interface PanelContexts {
  lists: PanelLists;
  alerts: PanelAlerts;
  settings: PanelSettings;
}

export const ListsContext = createContext<PanelLists | null>(null);
export const AlertsContext = createContext<PanelAlerts | null>(null);
export const SettingsContext = createContext<PanelSettings | null>(null);

function useProvided<T>(context: Context<T | null>): T {
  const value = useContext(context);
  if (value === null)
    throw new Error("A panel body is rendered inside the widget's panel slot only");
  return value;
}

export const usePanelLists = (): PanelLists => useProvided(ListsContext);
export const usePanelAlerts = (): PanelAlerts => useProvided(AlertsContext);
export const usePanelSettings = (): PanelSettings => useProvided(SettingsContext);
