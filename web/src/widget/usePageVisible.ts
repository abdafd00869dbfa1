import { useEffect, useState } from "react";

function pageIsVisible(): boolean {
  return typeof document === "undefined" || document.visibilityState !== "hidden";
}

/**
 * Whether the page is shown. The host hides the main window rather than closing it, and a hidden
 * window's page keeps running timers and animations unless it stops them itself.
 */
export function usePageVisible(): boolean {
  const [visible, setVisible] = useState(pageIsVisible);
  useEffect(() => {
    const update = () => setVisible(pageIsVisible());
    document.addEventListener("visibilitychange", update);
    update();
    return () => document.removeEventListener("visibilitychange", update);
  }, []);
  return visible;
}
