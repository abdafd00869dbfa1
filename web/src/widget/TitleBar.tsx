import type { Settings } from "../settings/settings";
import { dragRegionProps } from "./dragRegion";
import { PixelIcon } from "../bubble/PixelIcon";

export interface TitleBarProps {
  settings: Settings;
  onOpacity: (opacity: number) => void;
  onAlwaysOnTop: (enabled: boolean) => void;
  onHide: () => void;
}

export function TitleBar({ settings, onOpacity, onAlwaysOnTop, onHide }: TitleBarProps) {
  const pinLabel = settings.alwaysOnTop ? "항상 위 끄기" : "항상 위 켜기";
  return (
    <div className="drag-handle" {...dragRegionProps}>
      <span>POMIZELL.exe</span>
      <div className="window-controls">
        <label className="opacity-control" title="앱 투명도">
          <span>OP</span>
          <input
            type="range"
            aria-label="앱 투명도"
            min="0.35"
            max="1"
            step="0.05"
            value={settings.opacity}
            onChange={(event) => onOpacity(Number(event.currentTarget.value))}
          />
        </label>
        <button
          type="button"
          data-active={settings.alwaysOnTop}
          title={pinLabel}
          aria-label={pinLabel}
          onClick={() => onAlwaysOnTop(!settings.alwaysOnTop)}
        >
          <PixelIcon name="pin" />
        </button>
        <button type="button" title="창 숨기기" aria-label="창 숨기기" onClick={onHide}>
          <PixelIcon name="close" />
        </button>
      </div>
    </div>
  );
}
