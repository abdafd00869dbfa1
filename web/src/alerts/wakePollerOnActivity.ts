import { disposeWhenReady, hasHost, subscribeDesktopSyncRequest } from "../host/bridge";
import type { BackoffPoller } from "./backoffPoller";

/**
 * Runs a due poll when the window gains focus, the page becomes visible or the host asks for a
 * sync. Returns the clean-up that removes all three.
 */
export function wakePollerOnActivity(poller: Pick<BackoffPoller, "wakeIfDue">): () => void {
  const wake = () => {
    poller.wakeIfDue();
  };
  const wakeWhenVisible = () => {
    if (document.visibilityState === "visible") wake();
  };
  window.addEventListener("focus", wake);
  document.addEventListener("visibilitychange", wakeWhenVisible);
  const endHostSubscription = hasHost()
    ? disposeWhenReady(subscribeDesktopSyncRequest(wake))
    : () => undefined;
  return () => {
    window.removeEventListener("focus", wake);
    document.removeEventListener("visibilitychange", wakeWhenVisible);
    endHostSubscription();
  };
}
