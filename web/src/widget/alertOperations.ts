import type { Alert } from "../alerts/alert";
import { isGeneralAlert } from "../alerts/alertCentre";

// Operations of the alert centre on the history; every one gives a new list.

export function markGeneralAlertsRead(alerts: readonly Alert[], now: number): Alert[] {
  return alerts.map((alert) =>
    alert.readAt === null && isGeneralAlert(alert) ? { ...alert, readAt: now } : alert,
  );
}
