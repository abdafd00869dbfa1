import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import type { Alert } from "../alerts/alert";
import { alertToBubble } from "../alerts/alertBubble";
import type { BubbleMessage } from "../bubble/bubbleMessage";
import { clockBubble } from "../bubble/clockBubble";

// The speech bubble and the mascot's expression, with their timers. A shown alert owns the
// bubble: passing messages that come meanwhile are dropped, not queued.

export const clockTickMs = 1_000;

export interface BubbleControls<Expression extends string, Overlay> {
  bubble: BubbleMessage;
  activeAlertId: string | null;
  expression: Expression | "idle";
  overlay: Overlay | null;
  /** The active alert as of now, for code that resumes after an await. */
  currentActiveAlert(): Alert | null;
  showTransientBubble(message: BubbleMessage, durationMs?: number): void;
  /** Makes the alert the active one and shows it (or the given message for it). */
  showAlert(alert: Alert, message?: BubbleMessage): void;
  /** No alert is active any more; the bubble returns to the clock. */
  clearActiveAlert(): void;
  showExpression(expression: Expression, durationMs?: number): void;
  showExpressionOverlay(overlay: Overlay, durationMs?: number): void;
}

/**
 * `running`: while false (the page is hidden) the clock stops redrawing; it catches up at once
 * when shown again. `onTick` runs with every clock tick.
 */
export function useBubble<Expression extends string, Overlay>(
  running: boolean,
  onTick: (now: number) => void,
): BubbleControls<Expression, Overlay> {
  const [bubble, setBubble] = useState<BubbleMessage>(() => clockBubble(Date.now()));
  const [activeAlertId, setActiveAlertId] = useState<string | null>(null);
  const [expression, setExpression] = useState<Expression | "idle">("idle");
  const [overlay, setOverlay] = useState<Overlay | null>(null);
  const activeRef = useRef<Alert | null>(null);
  const bubbleTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const expressionTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const tickRef = useRef(onTick);
  useLayoutEffect(() => {
    tickRef.current = onTick;
  });

  const cancelBubbleTimer = useCallback(() => {
    if (bubbleTimer.current !== null) clearTimeout(bubbleTimer.current);
    bubbleTimer.current = null;
  }, []);

  const cancelExpressionTimer = useCallback(() => {
    if (expressionTimer.current !== null) clearTimeout(expressionTimer.current);
    expressionTimer.current = null;
  }, []);

  useEffect(
    () => () => {
      cancelBubbleTimer();
      cancelExpressionTimer();
    },
    [cancelBubbleTimer, cancelExpressionTimer],
  );

  useEffect(() => {
    if (!running) return;
    const tick = () => {
      const now = Date.now();
      setBubble((shown) => (shown.id === "clock" ? clockBubble(now) : shown));
      tickRef.current(now);
    };
    tick();
    const timer = setInterval(tick, clockTickMs);
    return () => clearInterval(timer);
  }, [running]);

  const setActive = useCallback((alert: Alert | null) => {
    activeRef.current = alert;
    setActiveAlertId(alert?.id ?? null);
  }, []);

  const showTransientBubble = useCallback(
    (message: BubbleMessage, durationMs = 6_500) => {
      if (activeRef.current !== null) return;
      cancelBubbleTimer();
      setBubble(message);
      if (message.sticky) return;
      bubbleTimer.current = setTimeout(() => {
        bubbleTimer.current = null;
        setBubble((shown) => (shown.id === message.id ? clockBubble(Date.now()) : shown));
      }, durationMs);
    },
    [cancelBubbleTimer],
  );

  const showAlert = useCallback(
    (alert: Alert, message?: BubbleMessage) => {
      cancelBubbleTimer();
      setActive(alert);
      setBubble(message ?? alertToBubble(alert));
    },
    [cancelBubbleTimer, setActive],
  );

  const clearActiveAlert = useCallback(() => {
    cancelBubbleTimer();
    setActive(null);
    setBubble(clockBubble(Date.now()));
  }, [cancelBubbleTimer, setActive]);

  const showExpression = useCallback(
    (next: Expression, durationMs = 2_200) => {
      cancelExpressionTimer();
      setOverlay(null);
      setExpression(next);
      expressionTimer.current = setTimeout(() => {
        expressionTimer.current = null;
        setExpression("idle");
        setOverlay(null);
      }, durationMs);
    },
    [cancelExpressionTimer],
  );

  const showExpressionOverlay = useCallback(
    (next: Overlay, durationMs = 3_000) => {
      cancelExpressionTimer();
      setExpression("idle");
      setOverlay(() => next);
      expressionTimer.current = setTimeout(() => {
        expressionTimer.current = null;
        setOverlay(null);
      }, durationMs);
    },
    [cancelExpressionTimer],
  );

  const currentActiveAlert = useCallback(() => activeRef.current, []);

  return {
    bubble,
    activeAlertId,
    expression,
    overlay,
    currentActiveAlert,
    showTransientBubble,
    showAlert,
    clearActiveAlert,
    showExpression,
    showExpressionOverlay,
  };
}
