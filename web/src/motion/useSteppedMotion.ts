import { createContext, useCallback, useContext } from "react";
import { motionTimer, type SteppedMotion } from "./steppedMotion";

/** True where the widget's own reduced-motion setting is on: its motions stand still. */
export const ReducedMotion = createContext(false);

let watching = false;

// The page timer follows the page's visibility and the system's reduced-motion wish.
function watchPage(): void {
  if (watching || typeof document === "undefined") return;
  watching = true;
  const visibility = () => motionTimer.setHidden(document.visibilityState === "hidden");
  document.addEventListener("visibilitychange", visibility);
  visibility();
  const query =
    typeof matchMedia === "function" ? matchMedia("(prefers-reduced-motion: reduce)") : null;
  if (query) {
    const reduce = () => motionTimer.setReduced(query.matches);
    query.addEventListener("change", reduce);
    reduce();
  }
}

/**
 * A callback ref that runs `motion` (or each of a list kept by the caller) on its element from
 * the moment it is mounted, or from the moment `motion` changes, as a CSS animation would start
 * then; `null` runs nothing. `offset`: how many milliseconds the motion is ahead (a negative
 * animation delay).
 */
export function useSteppedMotion(
  motion: SteppedMotion | readonly SteppedMotion[] | null,
  offset = 0,
): (element: HTMLElement | null) => (() => void) | undefined {
  const reduced = useContext(ReducedMotion);
  const running = reduced ? null : motion;
  return useCallback(
    (element: HTMLElement | null) => {
      if (!element || !running) return undefined;
      watchPage();
      const stops = (Array.isArray(running) ? running : [running]).map((each: SteppedMotion) =>
        motionTimer.start(element, each, offset),
      );
      return () => {
        for (const stop of stops) stop();
      };
    },
    [running, offset],
  );
}
