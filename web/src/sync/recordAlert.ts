import { isValidAlertAction, type Alert } from "../alerts/alert";
import {
  loadAlertHistory,
  saveAlertHistory,
  tryAddAlert,
  type NewAlert,
} from "../alerts/alertHistory";
import { sendNotification } from "../notifications/notifications";
import { notificationAllowed } from "../settings/quietHours";
import type { NotificationCategory, Settings } from "../settings/settings";
import { cutText } from "../storage/cutText";
import { pageStorage } from "../storage/pageStorage";

// The one recording step of every alert rule: the category switch, each id once, the history,
// the notification. An alert is first brought within the history's limits, and a notification is
// asked for only when the history kept the alert, so no notification points at an alert that
// does not exist.

export interface NotificationTexts {
  title: string;
  body: string;
}

/** One alert a rule wants recorded. */
export interface RuleAlert {
  alert: NewAlert;
  category: NotificationCategory;
  texts?: NotificationTexts;
}

/**
 * The alert history of the main widget: read and replaced synchronously, written on every change.
 * A write that does not land keeps the new list for this run and the stored one as it was.
 */
export interface AlertHistoryCell {
  get(): Alert[];
  /** Replaces the list and writes it; false when the write did not land. */
  set(list: Alert[]): boolean;
  /** Whether web storage holds the alert of that id (false for one kept for this run only). */
  isStored(id: string): boolean;
  subscribe(listener: () => void): () => void;
}

export function createAlertHistoryCell(
  storage: Storage | undefined = pageStorage(),
  now: () => number = Date.now,
): AlertHistoryCell {
  let list = loadAlertHistory(storage, now());
  saveAlertHistory(list, storage, now());
  let storedIds = new Set(list.map((alert) => alert.id));
  const listeners = new Set<() => void>();
  return {
    get: () => list,
    set(next) {
      if (next === list) return true;
      list = next;
      const saved = saveAlertHistory(list, storage, now());
      if (saved) storedIds = new Set(list.map((alert) => alert.id));
      for (const listener of [...listeners]) listener();
      return saved;
    },
    isStored: (id) => storedIds.has(id),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export type Notify = (title: string, body: string, allowed: boolean, alertId: string) => void;

export const sendAlertNotification: Notify = (title, body, allowed, alertId) => {
  sendNotification(title, body, allowed, alertId).catch(() => undefined);
};

export interface AlertRecorder {
  settings(): Settings;
  history: AlertHistoryCell;
  notify: Notify;
  now(): number;
}

/** "kept-unstored": in the history of this run, but web storage refused the write. */
export type RecordOutcome = "category-off" | "seen" | "kept" | "kept-unstored" | "refused";

const idLimit = 240;
const titleLimit = 160;
const bodyLimit = 1000;

/** The alert cut to the history's text limits, without an action the history would refuse. */
export function fitAlertToHistory(alert: NewAlert): NewAlert {
  const { action, ...rest } = alert;
  const fitted: NewAlert = {
    ...rest,
    id: cutText(alert.id, idLimit),
    title: cutText(alert.title, titleLimit),
    body: cutText(alert.body, bodyLimit),
  };
  return action !== undefined && isValidAlertAction(action) ? { ...fitted, action } : fitted;
}

/** Records one alert; the seen alert ids are the ids of the history, updated at once. */
export function recordAlert(recorder: AlertRecorder, rule: RuleAlert): RecordOutcome {
  const settings = recorder.settings();
  if (!settings.notificationCategories[rule.category]) return "category-off";
  const alert = fitAlertToHistory(rule.alert);
  const history = recorder.history.get();
  if (history.some((entry) => entry.id === alert.id)) return "seen";
  const now = recorder.now();
  const { alerts, kept } = tryAddAlert(history, alert, now);
  if (!kept) return "refused";
  const stored = recorder.history.set(alerts);
  if (rule.texts) {
    const allowed = notificationAllowed(settings, rule.category, now);
    recorder.notify(rule.texts.title, rule.texts.body, allowed, alert.id);
  }
  return stored ? "kept" : "kept-unstored";
}
