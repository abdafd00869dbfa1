import { pageStorage, writeStorageText } from "../storage/pageStorage";
import { readStoredJson } from "../storage/storedJson";
import { alertPriority, isTimestamp, isValidAlert, type Alert } from "./alert";

// The seven-day alert history. Every operation takes a list and gives a new one.

export const alertHistoryStorageKey = "pomizell.alert-history.v1";
export const alertRetentionMs = 604_800_000;
const largestHistory = 100;

function historyLimit(limit: number): number {
  return Number.isInteger(limit) && limit >= 1 ? Math.min(limit, largestHistory) : largestHistory;
}

/**
 * An alert dated after now (the clock was set back since, or a future date came in) counts as
 * made now, the moment it was first seen: it is kept with that time, so the next write stores it
 * and it leaves the history seven days later, not seven days after its own date. A clock that
 * jumps back thus never deletes the alerts made meanwhile, and one set far ahead holds none long.
 */
function seenBy(alert: Alert, now: number): Alert {
  return alert.createdAt > now ? { ...alert, createdAt: now } : alert;
}

/** The valid alerts of the last seven days, newest first, one per id, at most `limit`. */
export function pruneAlerts(
  list: readonly unknown[],
  now: number = Date.now(),
  limit: number = largestHistory,
): Alert[] {
  const cutOff = now - alertRetentionMs;
  const seen = new Set<string>();
  return list
    .filter(isValidAlert)
    .map((alert) => seenBy(alert, now))
    .filter((alert) => alert.createdAt >= cutOff)
    .sort((a, b) => b.createdAt - a.createdAt)
    .filter((alert) => {
      if (seen.has(alert.id)) return false;
      seen.add(alert.id);
      return true;
    })
    .slice(0, historyLimit(limit));
}

export type NewAlert = Omit<Alert, "readAt"> & { readAt?: number | null };

export interface AddedAlert {
  alerts: Alert[];
  /** Whether the history holds the offered alert now (false: invalid, too old, or an id it had). */
  kept: boolean;
}

/** The list with the alert in front, unless it is invalid, older than the window or already there. */
export function tryAddAlert(
  list: readonly unknown[],
  alert: NewAlert,
  now: number = Date.now(),
): AddedAlert {
  const candidate = { ...alert, readAt: alert.readAt ?? null };
  const pruned = pruneAlerts(list, now);
  if (!isValidAlert(candidate) || pruned.some((entry) => entry.id === candidate.id)) {
    return { alerts: pruned, kept: false };
  }
  const alerts = pruneAlerts([candidate, ...pruned], now);
  return { alerts, kept: alerts.some((entry) => entry.id === candidate.id) };
}

export function addAlert(
  list: readonly unknown[],
  alert: NewAlert,
  now: number = Date.now(),
): Alert[] {
  return tryAddAlert(list, alert, now).alerts;
}

function unread(list: readonly unknown[]): Alert[] {
  return list.filter(isValidAlert).filter((alert) => alert.readAt === null);
}

/** The unread alert of the highest priority; of equals the oldest; of those the first. */
export function pickActiveAlert(list: readonly unknown[]): Alert | undefined {
  let best: Alert | undefined;
  for (const alert of unread(list)) {
    if (!best) {
      best = alert;
      continue;
    }
    const byPriority = alertPriority[alert.kind] - alertPriority[best.kind];
    if (byPriority > 0 || (byPriority === 0 && alert.createdAt < best.createdAt)) best = alert;
  }
  return best;
}

export function countUnreadAlerts(list: readonly unknown[]): number {
  return unread(list).length;
}

export function markAlertRead<T>(list: readonly T[], id: string, now: number = Date.now()): T[] {
  if (!isTimestamp(now)) return [...list];
  return list.map((entry) =>
    isValidAlert(entry) && entry.id === id && entry.readAt === null
      ? { ...entry, readAt: now }
      : entry,
  );
}

/** The list without every entry of that id, valid or not. */
export function removeAlert<T>(list: readonly T[], id: string): T[] {
  return list.filter((entry) => !hasId(entry, id));
}

function hasId(entry: unknown, id: string): boolean {
  return entry !== null && typeof entry === "object" && (entry as { id?: unknown }).id === id;
}

export function clearAlerts(): Alert[] {
  return [];
}

const undefinedShopTitle = "신상 아이템(undefined)이 업데이트 됐어요!";
const specialShopTitle = "신상 아이템(특수)이 업데이트 됐어요!";

/** Repairs the shop alerts that an old version stored with a broken title. */
export function migrateAlert(alert: Alert): Alert {
  if (alert.kind === "shop_item" && alert.title === undefinedShopTitle) {
    return { ...alert, title: specialShopTitle };
  }
  return alert;
}

function storedEntries(value: unknown): unknown[] {
  if (Array.isArray(value)) return value;
  if (value !== null && typeof value === "object") {
    const alerts = (value as { alerts?: unknown }).alerts;
    if (Array.isArray(alerts)) return alerts;
  }
  return [];
}

function historyOf(value: unknown, now: number): Alert[] {
  return pruneAlerts(storedEntries(value).filter(isValidAlert).map(migrateAlert), now);
}

export function parseAlertHistory(
  text: string | null | undefined,
  now: number = Date.now(),
): Alert[] {
  if (!text) return [];
  try {
    return historyOf(JSON.parse(text), now);
  } catch {
    return [];
  }
}

export function serializeAlertHistory(list: readonly unknown[], now: number = Date.now()): string {
  return JSON.stringify({ version: 1, alerts: pruneAlerts(list, now) });
}

export function loadAlertHistory(
  storage: Storage | undefined = pageStorage(),
  now: number = Date.now(),
): Alert[] {
  const stored = readStoredJson(alertHistoryStorageKey, storage);
  return stored.state === "read" ? historyOf(stored.value, now) : [];
}

export function saveAlertHistory(
  list: readonly unknown[],
  storage: Storage | undefined = pageStorage(),
  now: number = Date.now(),
): boolean {
  return writeStorageText(storage, alertHistoryStorageKey, serializeAlertHistory(list, now));
}
