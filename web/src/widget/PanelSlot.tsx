// The main widget's one panel slot: the scrim while a panel is open, the music player (always
// mounted, hidden unless "playlist" is open, so playback goes on) and the open panel's body.
//
// Plugging a panel in is one line: replace its entry in `panelBodies` (or `musicPanel`) with the
// panel's component. Every body gets `PanelBodyProps` (`onClose`; the music body also `visible`)
// and reads the widget's lists, alerts and settings from the contexts this slot provides.
import type { ComponentType } from "react";
import { ErrorBoundary } from "./ErrorBoundary";
import {
  AlertCentreBody,
  MemoPanelBody,
  MusicPanelBody,
  SettingsPanelBody,
  TodoPanelBody,
  type MusicPanelProps,
  type PanelBodyProps,
} from "./panelBodies";
import { AlertsContext, ListsContext, SettingsContext, type PanelContexts } from "./panelContexts";
import type { OpenPanel, PanelName } from "./panels";

export const panelBodies: Record<Exclude<PanelName, "playlist">, ComponentType<PanelBodyProps>> = {
  memo: MemoPanelBody,
  todo: TodoPanelBody,
  alerts: AlertCentreBody,
  settings: SettingsPanelBody,
};

export const musicPanel: ComponentType<MusicPanelProps> = MusicPanelBody;

export interface PanelSlotProps {
  open: OpenPanel;
  panels: PanelContexts;
  onClose: () => void;
}

export function PanelSlot({ open, panels, onClose }: PanelSlotProps) {
  const MusicPanel = musicPanel;
  const Body = open === null || open === "playlist" ? null : panelBodies[open];
  return (
    <ListsContext value={panels.lists}>
      <AlertsContext value={panels.alerts}>
        <SettingsContext value={panels.settings}>
          {open !== null && (
            <button
              type="button"
              className="panel-scrim"
              aria-label="열린 창 닫기"
              onClick={onClose}
            />
          )}
          <ErrorBoundary part="music panel" resetKeys={[open === "playlist", panels.settings]}>
            <MusicPanel onClose={onClose} visible={open === "playlist"} />
          </ErrorBoundary>
          {Body && (
            <ErrorBoundary
              part={`${open} panel`}
              resetKeys={[open, panels.lists, panels.alerts, panels.settings]}
            >
              <Body onClose={onClose} />
            </ErrorBoundary>
          )}
        </SettingsContext>
      </AlertsContext>
    </ListsContext>
  );
}
