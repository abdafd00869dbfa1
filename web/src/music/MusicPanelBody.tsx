import type { MusicPanelProps } from "../widget/PanelSlot";
import { MusicPlayerPanel } from "./MusicPlayerPanel";

/** The music player in the widget's panel slot. */
export function MusicPanelBody({ widget, visible, onClose }: MusicPanelProps) {
  return (
    <MusicPlayerPanel
      catalog={widget.bgmCatalogue}
      catalogReady={widget.bgmCatalogueReady}
      volume={widget.volume}
      visible={visible}
      onVolume={widget.setVolume}
      onClose={onClose}
    />
  );
}
