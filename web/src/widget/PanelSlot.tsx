// The main widget's one panel slot: the scrim while a panel is open, the music player (always
// mounted, hidden unless "playlist" is open, so playback goes on) and the open panel's body.
//
// Plugging a panel in is one line: replace its entry in `panelBodies` (or `musicPanel`) with the
// panel's component. Every body gets `PanelBodyProps`: the widget's hand-over (`WidgetPanelProps`)
// and `onClose`; the music body also gets `visible`.
import type { ComponentType } from "react";
import {
  AlertCentreBody,
  MemoPanelBody,
  MusicPanelBody,
  SettingsPanelBody,
  TodoPanelBody,
  type MusicPanelProps,
  type PanelBodyProps,
} from "./panelBodies";
import type { OpenPanel, PanelName } from "./panels";
import type { WidgetPanelProps } from "./widgetPanelProps";

export const panelBodies: Record<Exclude<PanelName, "playlist">, ComponentType<PanelBodyProps>> = {
  memo: MemoPanelBody,
  todo: TodoPanelBody,
  alerts: AlertCentreBody,
  settings: SettingsPanelBody,
};

export const musicPanel: ComponentType<MusicPanelProps> = MusicPanelBody;

export interface PanelSlotProps {
  open: OpenPanel;
  widget: WidgetPanelProps;
  onClose: () => void;
}

export function PanelSlot({ open, widget, onClose }: PanelSlotProps) {
  const MusicPanel = musicPanel;
  const Body = open === null || open === "playlist" ? null : panelBodies[open];
  return (
    <>
      {open !== null && (
        <button type="button" className="panel-scrim" aria-label="열린 창 닫기" onClick={onClose} />
      )}
      <MusicPanel widget={widget} onClose={onClose} visible={open === "playlist"} />
      {Body && <Body widget={widget} onClose={onClose} />}
    </>
  );
}
