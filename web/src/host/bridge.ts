// The page's only door to the desktop host. Components import from here and nowhere else under
// host/; every call is guarded so that the page also works in an ordinary browser.

export { HostCallError, currentWindowLabel, hasHost } from "./ipc";
export { isNativeWindows, isWindowsPlatform } from "./platform";
export * from "./commands";
export * from "./events";
export * from "./facilities";
export { launchGame, openLink } from "./links";
export { gamePopup, linkPopup, replyPopup, stickyNotePopup, type PopupTarget } from "./popups";
export { disposeWhenReady } from "./subscription";
export {
  hasWebNotifications,
  requestWebNotificationPermission,
  showWebNotification,
  webNotificationPermission,
  type WebNotificationPermission,
} from "./webNotification";
