import { HostCallError, hasHost, invokeHost } from "./ipc";
import { gamePopup, linkPopup, openPopup, replyPopup, stickyNotePopup } from "./popups";
import { showWebNotification, webNotificationPermission } from "./webNotification";

// The host commands, each with what the browser preview does in its place.

export interface HttpRequest {
  method: "GET" | "POST";
  url: string;
  body: unknown;
}

export interface HttpResponse {
  status: number;
  body: string;
  contentType: string;
  finalUrl: string;
}

export interface DesktopNotificationRequest {
  title: string;
  body: string;
  alertId: string;
}

export interface StickyNoteRequest {
  noteId: string;
  alwaysOnTop: boolean;
}

/** The host's relay limit, kept by the browser preview's fetch as well. */
export const requestTimeLimitMs = 15_000;
const notShownText = "알림을 보여주지 못했어요.";

async function fetchDirectly(request: HttpRequest): Promise<HttpResponse> {
  const limit = new AbortController();
  const timer = setTimeout(() => limit.abort(), requestTimeLimitMs);
  const init: RequestInit = { method: request.method, signal: limit.signal };
  if (request.body !== null && request.body !== undefined) {
    init.headers = { "Content-Type": "application/json" };
    init.body = JSON.stringify(request.body);
  }
  try {
    const response = await fetch(request.url, init);
    return {
      status: response.status,
      body: await response.text(),
      contentType: response.headers.get("content-type") ?? "",
      finalUrl: response.url,
    };
  } finally {
    clearTimeout(timer);
  }
}

/** A server request: through the host's relay, or a plain fetch in the browser. */
export async function httpRequest(request: HttpRequest): Promise<HttpResponse> {
  const sent: HttpRequest = { ...request, body: request.body ?? null };
  if (!hasHost()) return fetchDirectly(sent);
  return invokeHost<HttpResponse>("http_request", { request: sent });
}

/** The host's notification check; in the browser, whether web notifications are granted. */
export async function nativeNotificationAvailable(): Promise<boolean> {
  if (!hasHost()) return webNotificationPermission() === "granted";
  return (await invokeHost<unknown>("native_notification_available")) === true;
}

export async function sendDesktopNotification(request: DesktopNotificationRequest): Promise<void> {
  if (!hasHost()) {
    if (!showWebNotification(request.title, request.body, request.alertId)) {
      throw new HostCallError(notShownText);
    }
    return;
  }
  await invokeHost("send_desktop_notification", { ...request });
}

export async function setWindowOpacity(opacity: number): Promise<void> {
  if (!hasHost()) return;
  await invokeHost("set_window_opacity", { opacity });
}

export async function setCurrentWindowAlwaysOnTop(enabled: boolean): Promise<void> {
  if (!hasHost()) return;
  await invokeHost("set_current_window_always_on_top", { enabled });
}

export async function openExternalUrl(url: string): Promise<void> {
  if (!hasHost()) return openPopup(linkPopup(url));
  await invokeHost("open_external_url", { url });
}

export async function openLinkWindow(url: string): Promise<void> {
  if (!hasHost()) return openPopup(linkPopup(url));
  await invokeHost("open_link_window", { url });
}

export async function openGameWindow(): Promise<void> {
  if (!hasHost()) return openPopup(gamePopup());
  await invokeHost("open_game_window");
}

export async function openReplyWindow(accessCode: string): Promise<void> {
  if (!hasHost()) return openPopup(replyPopup());
  await invokeHost("open_reply_window", { accessCode });
}

/** Pulls a memo out as a sticky-note window; the position keys are left out on purpose. */
export async function openStickyNote(request: StickyNoteRequest): Promise<void> {
  if (!hasHost()) return openPopup(stickyNotePopup(request.noteId));
  await invokeHost("open_sticky_note", {
    noteId: request.noteId,
    alwaysOnTop: request.alwaysOnTop,
  });
}

export async function showCurrentWindowWhenReady(): Promise<void> {
  if (!hasHost()) return;
  await invokeHost("show_current_window_when_ready");
}

export async function closeCurrentWindow(): Promise<void> {
  if (!hasHost()) return;
  await invokeHost("close_current_window");
}

export type WebStorageState = "ok" | "full" | "read-only" | "unwritable";
const webStorageStates: readonly string[] = ["ok", "full", "read-only", "unwritable"];
const unknownStateText = "저장 공간 상태를 알아듣지 못했어요.";

function readStorageState(value: unknown): WebStorageState {
  if (typeof value !== "string" || !webStorageStates.includes(value)) {
    throw new HostCallError(unknownStateText);
  }
  return value as WebStorageState;
}

export interface WebStorageCheck {
  /** The folder now. */
  state: WebStorageState;
  /** The folder at the run's first check: the one the web views' storage was opened under. */
  firstState: WebStorageState;
}

/**
 * Whether the host's web storage folder takes a write that reaches the disk, now and at the run's
 * first check (the host keeps that answer for the run, through the page's reloads). In the
 * browser the storage refuses a write it cannot keep itself, so both are "ok".
 */
export async function checkWebStorageSinceStart(): Promise<WebStorageCheck> {
  if (!hasHost()) return { state: "ok", firstState: "ok" };
  const answer = await invokeHost<unknown>("check_web_storage");
  const fields =
    answer !== null && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  const state = readStorageState(fields.state);
  const firstState = fields.firstState === undefined ? state : readStorageState(fields.firstState);
  return { state, firstState };
}

/** Whether the host's web storage folder takes a write that reaches the disk now. */
export async function checkWebStorage(): Promise<WebStorageState> {
  return (await checkWebStorageSinceStart()).state;
}
