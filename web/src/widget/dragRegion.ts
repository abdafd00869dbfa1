import type { PointerEvent } from "react";
import { startWindowDrag } from "../host/bridge";

// A drag region moves its window when pressed with the main button; controls inside it keep
// their own presses.

const controls = "button, input, select, textarea, label, a";

export function startDragFromRegion(event: PointerEvent<HTMLElement>): void {
  if (event.button !== 0) return;
  const target = event.target as Element | null;
  if (target?.closest(controls)) return;
  startWindowDrag().catch(() => undefined);
}

/** The marker and handler that make an element a drag region. */
export const dragRegionProps = {
  "data-drag-region": "",
  onPointerDown: startDragFromRegion,
} as const;
