import type { KeyboardEvent, ReactNode } from "react";
import { isComposing } from "./keyboard";

// The page has no <form> elements. WebKitGTK hands every form, and every control that joins one,
// to its form-filling interface as a wrapper that it keeps, together with the element and all
// that hangs off it, until the page is unloaded. A panel with a form would leave its whole form
// behind in the web process each time it opens. A field group does the form's one job here:
// Enter in one of its fields submits.

export interface FieldGroupProps {
  className: string;
  onSubmit(): void;
  children: ReactNode;
}

/** Fields that submit together: Enter in one of their inputs calls `onSubmit`, as a form would. */
export function FieldGroup({ className, onSubmit, children }: FieldGroupProps) {
  const submitOnEnter = (event: KeyboardEvent<HTMLDivElement>) => {
    // Buttons and selects keep their own Enter; an input method's Enter ends its composition.
    if (event.key !== "Enter" || !(event.target instanceof HTMLInputElement)) return;
    if (event.defaultPrevented || isComposing(event)) return;
    onSubmit();
  };
  return (
    <div className={className} onKeyDown={submitOnEnter}>
      {children}
    </div>
  );
}
