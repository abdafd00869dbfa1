import type { OpenPanel, PanelName } from "./panels";
import { PixelIcon, type PixelIconName } from "../bubble/PixelIcon";

export interface DockProps {
  open: OpenPanel;
  onLaunch: () => void;
  onToggle: (panel: PanelName) => void;
}

const panelButtons: { panel: PanelName; icon: PixelIconName; label: string }[] = [
  { panel: "memo", icon: "memo", label: "메모" },
  { panel: "todo", icon: "todo", label: "할 일" },
  { panel: "settings", icon: "settings", label: "설정" },
];

export function Dock({ open, onLaunch, onToggle }: DockProps) {
  return (
    <nav className="pixel-dock" aria-label="포미젤 메뉴">
      <button type="button" title="포미젤 실행" onClick={onLaunch}>
        <PixelIcon name="launch" />
        <span>실행</span>
      </button>
      {panelButtons.map(({ panel, icon, label }) => (
        <button
          key={panel}
          type="button"
          title={label}
          data-active={open === panel}
          onClick={() => onToggle(panel)}
        >
          <PixelIcon name={icon} />
          <span>{label}</span>
        </button>
      ))}
    </nav>
  );
}
