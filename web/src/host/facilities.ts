import { appVersion } from "../config/appVersion";
import { HostCallError, hasHost, invokeHost, listenHost } from "./ipc";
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

// An answer of the wrong shape fails the call, so each caller handles it as a failure.
const unexpectedAnswerText = "데스크톱 앱의 응답을 이해하지 못했어요.";

function unexpectedAnswer(): HostCallError {
  return new HostCallError(unexpectedAnswerText);
}

const versionPattern = /^\d+\.\d+\.\d+(?:-[0-9A-Za-z.-]+)?$/;

function isVersionText(value: unknown): value is string {
  return typeof value === "string" && versionPattern.test(value);
}

// Application

/** The configured version under the host; the built-in version in the browser. */
export async function applicationVersion(): Promise<string> {
  if (!hasHost()) return appVersion;
  const answer = await invokeHost<unknown>(facility("app/version"));
  if (!isVersionText(answer)) throw unexpectedAnswer();
  return answer;
}

export async function applicationName(): Promise<string> {
  if (!hasHost()) return "포미젤";
  const answer = await invokeHost<unknown>(facility("app/name"));
  if (typeof answer !== "string" || answer === "") throw unexpectedAnswer();
  return answer;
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

function availableUpdate(answer: unknown): AvailableUpdate {
  if (answer === null || typeof answer !== "object" || Array.isArray(answer)) {
    throw unexpectedAnswer();
  }
  const { version, rid, date, body } = answer as Record<string, unknown>;
  if (!isVersionText(version) || typeof rid !== "number" || !Number.isSafeInteger(rid)) {
    throw unexpectedAnswer();
  }
  const update: AvailableUpdate = { version, rid };
  if (typeof date === "string") update.date = date;
  if (typeof body === "string") update.body = body;
  return update;
}

const progressEvents: ReadonlySet<unknown> = new Set(["Started", "Progress", "Finished"]);

function isProgressEvent(payload: unknown): payload is UpdateProgressEvent {
  return (
    payload !== null &&
    typeof payload === "object" &&
    progressEvents.has((payload as { event?: unknown }).event)
  );
}

/**
 * An offered update, or null when the program is up to date (always null in the browser). An
 * answer that is neither null nor an update with its version fails the check.
 */
export async function checkForUpdate(): Promise<AvailableUpdate | null> {
  if (!hasHost()) return null;
  const answer = await invokeHost<unknown>(facility("updater/check"));
  return answer === null ? null : availableUpdate(answer);
}

export async function downloadAndInstallUpdate(
  update: AvailableUpdate,
  onProgress: (progress: UpdateProgressEvent) => void,
): Promise<void> {
  if (!hasHost()) return;
  const stopListening = await listenHost(facility("updater/progress"), (payload) => {
    if (isProgressEvent(payload)) onProgress(payload);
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
