import { appVersion } from "../app/constants";
import { hasHost, invokeHost, listenHost } from "./ipc";
import { linkPopup, openPopup } from "./popups";
import {
  requestWebNotificationPermission,
  webNotificationPermission,
  type WebNotificationPermission,
} from "./webNotification";

// The shell's own facilities, reached as "shell:<facility>/<command>".

function facility(name: string): string {
  return `shell:${name}`;
}

// Application

/** The configured version under the host; the built-in version in the browser. */
export async function applicationVersion(): Promise<string> {
  if (!hasHost()) return appVersion;
  return String(await invokeHost<unknown>(facility("app/version")));
}

export async function applicationName(): Promise<string> {
  if (!hasHost()) return "포미젤";
  return String(await invokeHost<unknown>(facility("app/name")));
}

// The calling window

async function windowCommand(command: string, args?: Record<string, unknown>): Promise<void> {
  if (!hasHost()) return;
  await invokeHost(facility(`window/${command}`), args);
}

export const hideCurrentWindow = (): Promise<void> => windowCommand("hide");
export const showCurrentWindow = (): Promise<void> => windowCommand("show");
export const focusCurrentWindow = (): Promise<void> => windowCommand("set_focus");
export const closeWindowDirectly = (): Promise<void> => windowCommand("close");
export const startWindowDrag = (): Promise<void> => windowCommand("start_dragging");
export const startResizeFromSouthEast = (): Promise<void> =>
  windowCommand("start_resize_dragging", { direction: "SouthEast" });

// Start at login

export async function isAutostartEnabled(): Promise<boolean> {
  if (!hasHost()) return false;
  return (await invokeHost<unknown>(facility("autostart/is_enabled"))) === true;
}

export async function enableAutostart(): Promise<void> {
  if (!hasHost()) return;
  await invokeHost(facility("autostart/enable"));
}

export async function disableAutostart(): Promise<void> {
  if (!hasHost()) return;
  await invokeHost(facility("autostart/disable"));
}

// Self-update and restart

export interface AvailableUpdate {
  version: string;
  date?: string;
  body?: string;
  rid: number;
}

export type UpdateProgressEvent =
  | { event: "Started"; contentLength?: unknown }
  | { event: "Progress"; chunkLength?: unknown }
  | { event: "Finished" };

/** An offered update, or null when the program is up to date (always null in the browser). */
export async function checkForUpdate(): Promise<AvailableUpdate | null> {
  if (!hasHost()) return null;
  const answer = await invokeHost<unknown>(facility("updater/check"));
  if (answer === null || typeof answer !== "object") return null;
  return answer as AvailableUpdate;
}

export async function downloadAndInstallUpdate(
  update: AvailableUpdate,
  onProgress: (progress: UpdateProgressEvent) => void,
): Promise<void> {
  if (!hasHost()) return;
  const stopListening = await listenHost(facility("updater/progress"), (payload) => {
    if (payload !== null && typeof payload === "object" && "event" in payload) {
      onProgress(payload as UpdateProgressEvent);
    }
  });
  try {
    await invokeHost(facility("updater/download_and_install"), { rid: update.rid });
  } finally {
    stopListening();
  }
}

export async function restartProcess(): Promise<void> {
  if (!hasHost()) return;
  await invokeHost(facility("process/restart"));
}

// URL opener

/** Opens a link with the system's default browser; a link pop-up in the browser preview. */
export async function openInDefaultBrowser(url: string): Promise<void> {
  if (!hasHost()) return openPopup(linkPopup(url));
  await invokeHost(facility("opener/open_url"), { url });
}

// Notification permission on platforms whose notifications the shell provides

/**
 * Whether notifications may be shown: the page's decided web-notification permission, else the
 * facility's own answer.
 */
export async function isNotificationPermissionGranted(): Promise<boolean> {
  const decided = webNotificationPermission();
  if (decided === "granted" || decided === "denied") return decided === "granted";
  if (!hasHost()) return false;
  return (await invokeHost<unknown>(facility("notification/is_permission_granted"))) === true;
}

export async function requestNotificationPermissionFromShell(): Promise<WebNotificationPermission> {
  const viaPage = await requestWebNotificationPermission();
  if (viaPage !== null) return viaPage;
  if (!hasHost()) return "denied";
  const answer = await invokeHost<unknown>(facility("notification/request_permission"));
  return answer === "granted" || answer === "default" ? answer : "denied";
}

// The access code in the platform's protected store (memory only without the host)

export async function getStoredAccessCode(): Promise<string | null> {
  const answer = await invokeHost<unknown>(facility("secret/get_access_code"));
  return typeof answer === "string" ? answer : null;
}

export async function setStoredAccessCode(code: string): Promise<void> {
  await invokeHost(facility("secret/set_access_code"), { code });
}

export async function clearStoredAccessCode(): Promise<void> {
  await invokeHost(facility("secret/clear_access_code"));
}
