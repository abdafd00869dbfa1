import { hasHost, listenHost } from "./ipc";

export const desktopSyncRequestEvent = "desktop-sync-request";
export const notificationClickedEvent = "desktop-notification-clicked";
export const closeRequestedEvent = "shell:close-requested";

const nothingToEnd = (): void => undefined;

/** The host's periodic and on-focus sync request; without the host there is none. */
export async function subscribeDesktopSyncRequest(handler: () => void): Promise<() => void> {
  if (!hasHost()) return nothingToEnd;
  return listenHost(desktopSyncRequestEvent, () => handler());
}

/**
 * Activated notifications, as the alert id. Under the host they come as the host event; in a
 * browser the page raises a page-level event of the same name with the id as its detail.
 */
export async function subscribeNotificationClicked(
  handler: (alertId: string) => void,
): Promise<() => void> {
  if (hasHost()) {
    return listenHost(notificationClickedEvent, (payload) => {
      if (typeof payload === "string") handler(payload);
    });
  }
  if (typeof window === "undefined") return nothingToEnd;
  const listener = (event: Event) => {
    if (event instanceof CustomEvent && typeof event.detail === "string") handler(event.detail);
  };
  window.addEventListener(notificationClickedEvent, listener);
  return () => window.removeEventListener(notificationClickedEvent, listener);
}

/** The close request of this page's own window; only the host sends one. */
export async function subscribeCloseRequested(handler: () => void): Promise<() => void> {
  if (!hasHost()) return nothingToEnd;
  return listenHost(closeRequestedEvent, () => handler());
}
