import {
  hasHost,
  hasWebNotifications,
  isNativeWindows,
  isNotificationPermissionGranted,
  isWindowsPlatform,
  nativeNotificationAvailable,
  requestNotificationPermissionFromShell,
  requestWebNotificationPermission,
  sendDesktopNotification,
  showWebNotification,
  subscribeNotificationClicked,
  webNotificationPermission,
} from "../host/bridge";
import { cutTextToUtf8Bytes } from "../storage/cutText";
import { alertIdFromHost, hostAlertIdFor } from "./alertIdTokens";

// The host's limits, in bytes of UTF-8.
const hostTitleBytes = 160;
const hostBodyBytes = 1000;

// Three paths: the host on Windows, the host elsewhere (the shell's notification facility behind
// the page's web-notification object) and a plain browser.

/** Whether notifications can be shown now, without asking the user. */
export async function hasNotificationPermission(): Promise<boolean> {
  if (isNativeWindows()) return nativeNotificationAvailable();
  if (hasHost()) return isNotificationPermissionGranted();
  return hasWebNotifications() && webNotificationPermission() === "granted";
}

/** The same, asking the user where the answer is not decided yet. */
export async function requestNotificationPermission(): Promise<boolean> {
  if (isNativeWindows()) return nativeNotificationAvailable();
  if (hasHost()) {
    if (await hasNotificationPermission()) return true;
    return (await requestNotificationPermissionFromShell()) === "granted";
  }
  const current = webNotificationPermission();
  if (current === null) return false;
  const answer = current === "default" ? await requestWebNotificationPermission() : current;
  return answer === "granted";
}

/** True when the notification was handed over. A failing permission check rejects. */
export async function sendNotification(
  title: string,
  body: string,
  allowed = true,
  alertId?: string,
): Promise<boolean> {
  if (!allowed) return false;
  // The host needs the id to route a click back; without one it is not asked at all.
  if (hasHost() && !alertId) return false;
  if (!(await hasNotificationPermission())) return false;
  if (!hasHost()) return showWebNotification(title, body, alertId);
  try {
    await sendDesktopNotification({
      title: cutTextToUtf8Bytes(title, hostTitleBytes),
      body: cutTextToUtf8Bytes(body, hostBodyBytes),
      alertId: hostAlertIdFor(alertId ?? ""),
    });
    return true;
  } catch {
    return false;
  }
}

/** Calls the handler with the alert id of every activated notification. */
export function subscribeNotificationClicks(
  handler: (alertId: string) => void,
): Promise<() => void> {
  return subscribeNotificationClicked((hostId) => handler(alertIdFromHost(hostId)));
}

/** The platform of the usage report. */
export function platformName(): "windows" | "macos" {
  return isWindowsPlatform() ? "windows" : "macos";
}
