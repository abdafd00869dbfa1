import { hasHost } from "./ipc";

export { hasHost };

/** The browser's user agent names Windows (any letter case); evaluated at every use. */
export function isWindowsPlatform(): boolean {
  if (typeof navigator === "undefined") return false;
  return /windows/i.test(navigator.userAgent ?? "");
}

export function isNativeWindows(): boolean {
  return hasHost() && isWindowsPlatform();
}
