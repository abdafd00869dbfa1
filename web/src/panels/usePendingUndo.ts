import { useCallback, useEffect, useRef, useState } from "react";

export const undoWindowMs = 5000;

/**
 * One pending undo at a time: offering a new one replaces the old and restarts the timer, at the
 * end of which it is dropped. Unmounting (closing the panel) loses it.
 */
export function usePendingUndo<T>() {
  const [pending, setPending] = useState<T | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const offer = useCallback((next: T) => {
    clearTimeout(timer.current);
    setPending(next);
    timer.current = setTimeout(() => setPending(null), undoWindowMs);
  }, []);

  const drop = useCallback(() => {
    clearTimeout(timer.current);
    setPending(null);
  }, []);

  return { pending, offer, drop };
}
