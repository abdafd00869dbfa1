import { alertPriority, type Alert } from "../alerts/alert";
import { pickActiveAlert } from "../alerts/alertHistory";

// Which alert the bubble shows. A shown unread alert stays until an unread alert of strictly
// higher priority exists; a read or removed one gives way to the next at once.

/** The alert to show now, or undefined when the shown one (or none) stays. */
export function alertToShow(alerts: readonly Alert[], activeId: string | null): Alert | undefined {
  const top = pickActiveAlert(alerts);
  if (!top) return undefined;
  const current = alerts.find((alert) => alert.id === activeId && alert.readAt === null);
  if (current?.id === top.id) return undefined;
  if (current && alertPriority[current.kind] >= alertPriority[top.kind]) return undefined;
  return top;
}

/** Shown alerts of these kinds make the mascot happy. */
export function cheersMascot(alert: Alert): boolean {
  return alert.kind === "reply" || alert.kind === "live" || alert.kind === "weekly_schedule";
}
