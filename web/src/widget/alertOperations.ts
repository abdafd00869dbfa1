import type { Alert } from "../alerts/alert";

// Operations of the alert centre on the history; every one gives a new list.

/** General alerts need no further step: neither a reply to read nor a to-do to complete. */
export function isGeneralAlert(alert: Alert): boolean {
  const type = alert.action?.type;
  return type !== "open-reply" && type !== "complete-todo";
}

export function markGeneralAlertsRead(alerts: readonly Alert[], now: number): Alert[] {
  return alerts.map((alert) =>
    alert.readAt === null && isGeneralAlert(alert) ? { ...alert, readAt: now } : alert,
  );
}
