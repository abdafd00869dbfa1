/** A pixel switch: a pressed-state button with an empty knob. */
export function PixelToggle(props: { on: boolean; name: string; onToggle(): void }) {
  return (
    <button
      type="button"
      className="pixel-toggle"
      data-on={props.on}
      aria-pressed={props.on}
      aria-label={props.name}
      onClick={props.onToggle}
    >
      <i />
    </button>
  );
}
