import { gamePageUrl } from "../config/serverOrigin";
import { HostCallError } from "./ipc";

// Pop-up windows of the browser preview. The window name makes a second request reuse the
// pop-up that is already open.
export interface PopupTarget {
  url: string;
  name: string;
  features: string;
}

const largePopup = "popup,width=1180,height=820";

export function gamePopup(): PopupTarget {
  return { url: gamePageUrl, name: "pomizell-game", features: largePopup };
}

export function linkPopup(url: string): PopupTarget {
  return { url, name: "pomizell-link", features: "popup,width=1040,height=760" };
}

export function replyPopup(): PopupTarget {
  return { url: gamePageUrl, name: "pomizell-reply", features: largePopup };
}

export function stickyNotePopup(noteId: string): PopupTarget {
  return {
    url: `/?view=sticky&noteId=${encodeURIComponent(noteId)}`,
    name: `sticky-${noteId}`,
    features: "popup,width=300,height=280",
  };
}

const popupBlockedText = "창을 열지 못했어요.";

/** True for an http or https address: a pop-up shares the page's origin, so no other scheme. */
export function isWebAddress(address: URL): boolean {
  return address.protocol === "https:" || address.protocol === "http:";
}

function resolvesToWebAddress(url: string): boolean {
  try {
    return isWebAddress(new URL(url, window.location.href));
  } catch {
    return false;
  }
}

/**
 * Opens the pop-up; a blocked pop-up, or an address of another scheme, is a failure, so the
 * caller does not count it as done.
 */
export function openPopup(target: PopupTarget): void {
  if (!resolvesToWebAddress(target.url)) throw new HostCallError(popupBlockedText);
  const opened = window.open(target.url, target.name, target.features);
  if (!opened) throw new HostCallError(popupBlockedText);
}
