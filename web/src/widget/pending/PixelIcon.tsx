const glyphs: Record<string, string> = {
  launch: "✦",
  memo: "▤",
  todo: "✓",
  music: "♫",
  settings: "⚙",
  message: "▰",
  alert: "!",
  pin: "◆",
  close: "×",
};

export function PixelIcon({ name }: { name: string }) {
  return (
    <span className={`pixel-icon pixel-icon-${name}`} aria-hidden="true">
      {glyphs[name]}
    </span>
  );
}
