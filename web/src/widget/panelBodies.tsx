import { AlertCentre } from "../alerts/AlertCentre";
import { exportBackup, importBackup } from "../backup/backupTransfer";
import { MemoPanel } from "../memos/MemoPanel";
import { MusicPlayerPanel } from "../music/MusicPlayerPanel";
import { SettingsPanel } from "../settings/SettingsPanel";
import { TodoPanel } from "../todos/TodoPanel";
import type { WidgetPanelProps } from "./widgetPanelProps";

// The panels as bodies of the widget's panel slot: each takes what it needs of the widget.

export interface PanelBodyProps {
  widget: WidgetPanelProps;
  onClose: () => void;
}

export interface MusicPanelProps extends PanelBodyProps {
  visible: boolean;
}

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

export function MemoPanelBody({ widget, onClose }: PanelBodyProps) {
  return (
    <MemoPanel
      notes={widget.memos}
      onChange={widget.setMemos}
      onOpenSticky={(memo) => void widget.openStickyNote(memo)}
      onClose={onClose}
    />
  );
}

export function TodoPanelBody({ widget, onClose }: PanelBodyProps) {
  return <TodoPanel items={widget.todos} onChange={widget.setTodos} onClose={onClose} />;
}

export function AlertCentreBody({ widget, onClose }: PanelBodyProps) {
  return (
    <AlertCentre
      alerts={widget.alerts}
      onAlertClick={(alert) => void widget.runAlertAction(alert)}
      onMarkAllRead={widget.markGeneralAlertsRead}
      onDeleteAlert={widget.deleteAlert}
      onDeleteAll={widget.deleteAllAlerts}
      onClose={onClose}
    />
  );
}

export function SettingsPanelBody({ widget, onClose }: PanelBodyProps) {
  const lists = () => ({ memos: widget.memos, todos: widget.todos });
  return (
    <SettingsPanel
      settings={widget.settings}
      permissionGranted={widget.permissionGranted}
      lastSyncAt={widget.lastSyncAt}
      updateLabel={widget.updateLabel}
      accessCodeFailure={widget.accessCodeFailure}
      onChange={widget.updateSettings}
      onAutostart={widget.setAutostart}
      onAlwaysOnTop={widget.setAlwaysOnTop}
      onNotifications={widget.setNotifications}
      onClose={onClose}
      onExportData={() => exportBackup(lists())}
      onImportData={async (file, mode) => {
        const { lists: imported, message } = await importBackup(file, mode, lists);
        widget.setMemos(imported.memos);
        widget.setTodos(imported.todos);
        return message;
      }}
    />
  );
}
