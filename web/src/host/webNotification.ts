import { notificationClickedEvent } from "./events";

// The page's web-notification facility. Under the host the shell replaces it with its own object,
// so the same calls work in both places.

export type WebNotificationPermission = "granted" | "denied" | "default";

function facility(): typeof Notification | undefined {
  if (typeof window === "undefined" || typeof window.Notification === "undefined") return undefined;
  return window.Notification;
}

export function hasWebNotifications(): boolean {
  return facility() !== undefined;
}

/** The current permission, or null when the page has no web notifications at all. */
export function webNotificationPermission(): WebNotificationPermission | null {
  const notification = facility();
  return notification ? (notification.permission as WebNotificationPermission) : null;
}

/** Asks the user; null when the page has no web notifications. */
export async function requestWebNotificationPermission(): Promise<WebNotificationPermission | null> {
  const notification = facility();
  if (!notification) return null;
  return (await notification.requestPermission()) as WebNotificationPermission;
}

/**
 * Shows a web notification; false when the page has none or the browser refuses to make one
 * (some browsers throw from the constructor). With an alert id, a click focuses the page, raises
 * the page-level "desktop-notification-clicked" event with the id and closes the notification.
 */
export function showWebNotification(title: string, body: string, alertId?: string): boolean {
  const notification = facility();
  if (!notification) return false;
  let shown: Notification;
  try {
    shown = new notification(title, { body });
  } catch {
    return false;
  }
  if (!alertId) return true;
  shown.onclick = () => {
    window.focus();
    window.dispatchEvent(new CustomEvent(notificationClickedEvent, { detail: alertId }));
    shown.close();
  };
  return true;
}
