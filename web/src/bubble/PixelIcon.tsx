import "./pixelIcon.css";

// PixelIcon — props: `name`, one of the glyph names below. A decorative glyph, hidden from
// assistive technology; the button around it carries the accessible name.

export const pixelIconGlyphs = {
  launch: "✦",
  memo: "▤",
  todo: "✓",
  music: "♫",
  settings: "⚙",
  message: "▰",
  alert: "!",
  pin: "◆",
  close: "×",
} as const;

export type PixelIconName = keyof typeof pixelIconGlyphs;

export function PixelIcon({ name }: { name: PixelIconName }) {
  return (
    <span className={`pixel-icon pixel-icon-${name}`} aria-hidden="true">
      {pixelIconGlyphs[name]}
    </span>
  );
}
