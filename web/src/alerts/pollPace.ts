// The pace of the page's pollers: 1, except in the test build of the program, which may set a
// smaller number before the page's scripts run so that a load benchmark sees hours of polling in
// minutes. Anything but a number in [0.01, 1] counts as 1.

declare global {
  interface Window {
    __POMIZELL_POLL_PACE__?: unknown;
  }
}

export function pollPace(): number {
  const pace = typeof window === "undefined" ? undefined : window.__POMIZELL_POLL_PACE__;
  return typeof pace === "number" && pace >= 0.01 && pace <= 1 ? pace : 1;
}
