import type { KeyboardEvent } from "react";

/** True while an input method is composing: its Enter and Escape belong to the composition. */
export function isComposing(event: KeyboardEvent): boolean {
  return event.nativeEvent.isComposing || event.keyCode === 229;
}

/**
 * Keeps Enter and Escape from acting while an input method composes: no form submission, and the
 * widget's Escape (which closes the panel) never hears it.
 */
export function holdKeysWhileComposing(event: KeyboardEvent): void {
  if (!isComposing(event)) return;
  if (event.key === "Enter") event.preventDefault();
  if (event.key === "Escape") event.stopPropagation();
}
