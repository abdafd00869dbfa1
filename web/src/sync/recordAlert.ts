import { isValidAlertAction, type Alert } from "../alerts/alert";
import {
  alertRetentionMs,
  loadAlertHistory,
  pruneAlerts,
  saveAlertHistory,
  tryAddAlert,
  type NewAlert,
} from "../alerts/alertHistory";
import { storedId } from "../alerts/storedId";
import { sendNotification } from "../notifications/notifications";
import { notificationAllowed } from "../settings/quietHours";
import type { NotificationCategory, Settings } from "../settings/settings";
import { cutText } from "../storage/cutText";
import { pageStorage } from "../storage/pageStorage";

// The one recording step of every alert rule: the category switch, each id once, the history,
// the notification. An alert is first brought within the history's limits; a batch asks for the
// notifications only of the alerts the history still holds once the whole batch is in, so no
// notification points at an alert that does not exist. One recording reads the clock once: the
// time an alert is fitted to is the time the history is pruned at, in memory and in storage.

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
  /**
   * Replaces the list and writes it, pruned at `now` (the cell's clock when not given: a recording
   * passes the time it pruned the list at); false when the write did not land.
   */
  set(list: Alert[], now?: number): boolean;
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
    set(next, time = now()) {
      if (next === list) return true;
      list = next;
      const saved = saveAlertHistory(list, storage, time);
      if (saved) storedIds = new Set(pruneAlerts(list, time).map((alert) => alert.id));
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

/**
 * "kept-unstored": in the history of this run, but web storage refused the write. "pushed-out":
 * taken in, then pushed out of the history's 100 by later alerts of the same batch.
 */
export type RecordOutcome =
  "category-off" | "seen" | "kept" | "kept-unstored" | "pushed-out" | "refused";

const titleLimit = 160;
const bodyLimit = 1000;

/**
 * When the history counts an alert as made: the rule's time when it lies within the seven days up
 * to now; a time after now (a clock set back, a server's future date) or before the window (a shop
 * item published long ago and seen only now) counts as now, when the alert was first seen, so the
 * alert stays its seven days. A time that is no number at all is left for the history to refuse.
 */
function recordedTime(createdAt: number, now: number): number {
  if (!Number.isFinite(createdAt)) return createdAt;
  return createdAt > now || createdAt < now - alertRetentionMs ? now : createdAt;
}

/** The alert cut to the history's limits at `now`, without an action the history would refuse. */
export function fitAlertToHistory(alert: NewAlert, now: number): NewAlert {
  const { action, ...rest } = alert;
  const fitted: NewAlert = {
    ...rest,
    id: storedId(alert.id),
    title: cutText(alert.title, titleLimit),
    body: cutText(alert.body, bodyLimit),
    createdAt: recordedTime(alert.createdAt, now),
  };
  return action !== undefined && isValidAlertAction(action) ? { ...fitted, action } : fitted;
}

interface Taken {
  /** The rule's place in the batch. */
  rule: number;
  notification?: { texts: NotificationTexts; category: NotificationCategory };
}

/**
 * Records the alerts in their order with one write of the history; the seen alert ids are the ids
 * of the history, updated at once, so the same id twice is recorded once. After the write the
 * notifications are asked for, of the alerts the history holds after the whole batch (a batch of
 * more than 100 pushes its first ones out), in the history's order: the newest first.
 */
export function recordAlerts(
  recorder: AlertRecorder,
  rules: readonly RuleAlert[],
): RecordOutcome[] {
  const settings = recorder.settings();
  const now = recorder.now();
  const before = recorder.history.get();
  let history = before;
  const taken = new Map<string, Taken>();
  const outcomes = rules.map((rule, index): RecordOutcome => {
    if (!settings.notificationCategories[rule.category]) return "category-off";
    const alert = fitAlertToHistory(rule.alert, now);
    if (history.some((entry) => entry.id === alert.id)) return "seen";
    const { alerts, kept } = tryAddAlert(history, alert, now);
    if (!kept) return "refused";
    history = alerts;
    const notification = rule.texts && { texts: rule.texts, category: rule.category };
    taken.set(alert.id, { rule: index, notification });
    return "kept";
  });
  const stored = history === before || recorder.history.set(history, now);
  const held = history.flatMap(({ id }) => {
    const entry = taken.get(id);
    return entry ? [{ id, ...entry }] : [];
  });
  for (const { id, notification } of held) {
    if (!notification) continue;
    const { texts, category } = notification;
    recorder.notify(texts.title, texts.body, notificationAllowed(settings, category, now), id);
  }
  const heldRules = new Set(held.map((entry) => entry.rule));
  return outcomes.map((outcome, index) => {
    if (outcome !== "kept") return outcome;
    if (!heldRules.has(index)) return "pushed-out";
    return stored ? "kept" : "kept-unstored";
  });
}

/** Records one alert (see `recordAlerts`). */
export function recordAlert(recorder: AlertRecorder, rule: RuleAlert): RecordOutcome {
  return recordAlerts(recorder, [rule])[0] ?? "refused";
}
