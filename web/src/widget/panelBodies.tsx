import { memo, useCallback } from "react";
import { AlertCentre } from "../alerts/AlertCentre";
import { exportBackup, importBackup } from "../backup/backupTransfer";
import { MemoPanel } from "../memos/MemoPanel";
import { MusicPlayerPanel } from "../music/MusicPlayerPanel";
import { useBgmCatalogue } from "../music/useBgmCatalogue";
import { SettingsPanel } from "../settings/SettingsPanel";
import { unreadableStorageTexts } from "../storage/storageFault";
import { TodoPanel } from "../todos/TodoPanel";
import { usePanelAlerts, usePanelLists, usePanelSettings } from "./panelContexts";

// The panels as bodies of the widget's panel slot: each reads the contexts it needs of the widget
// and renders again only when one of them changes.

export interface PanelBodyProps {
  onClose: () => void;
}

export interface MusicPanelProps extends PanelBodyProps {
  visible: boolean;
}

/** The music player in the widget's panel slot; its playlist is asked for once, when it mounts. */
export const MusicPanelBody = memo(function MusicPanelBody({ visible, onClose }: MusicPanelProps) {
  const { catalogue, ready } = useBgmCatalogue();
  const { settings, updateSettings } = usePanelSettings();
  const setVolume = useCallback((volume: number) => updateSettings({ volume }), [updateSettings]);
  return (
    <MusicPlayerPanel
      catalog={catalogue}
      catalogReady={ready}
      volume={settings.volume}
      visible={visible}
      onVolume={setVolume}
      onClose={onClose}
    />
  );
});

export const MemoPanelBody = memo(function MemoPanelBody({ onClose }: PanelBodyProps) {
  const lists = usePanelLists();
  return (
    <MemoPanel
      notes={lists.memos}
      onChange={lists.setMemos}
      saveFault={lists.memoSaveFault}
      storageKnown={lists.storageKnown}
      unreadable={lists.unreadableAtStart}
      onOpenSticky={(memo) => void lists.openStickyNote(memo)}
      onClose={onClose}
    />
  );
});

export const TodoPanelBody = memo(function TodoPanelBody({ onClose }: PanelBodyProps) {
  const lists = usePanelLists();
  return (
    <TodoPanel
      items={lists.todos}
      onChange={lists.setTodos}
      saveFault={lists.todoSaveFault}
      storageKnown={lists.storageKnown}
      unreadable={lists.unreadableAtStart}
      onClose={onClose}
    />
  );
});

export const AlertCentreBody = memo(function AlertCentreBody({ onClose }: PanelBodyProps) {
  const centre = usePanelAlerts();
  return (
    <AlertCentre
      alerts={centre.alerts}
      onAlertClick={(alert) => void centre.runAlertAction(alert)}
      onMarkAllRead={centre.markGeneralAlertsRead}
      onDeleteAlert={centre.deleteAlert}
      onDeleteAll={centre.deleteAllAlerts}
      onClose={onClose}
    />
  );
});

export const SettingsPanelBody = memo(function SettingsPanelBody({ onClose }: PanelBodyProps) {
  const panel = usePanelSettings();
  const { setMemos, setTodos, currentLists, unreadableAtStart } = usePanelLists();
  // Read when asked, so an import applies the file to the lists as they are once it has been read.
  const lists = currentLists;
  return (
    <SettingsPanel
      settings={panel.settings}
      permissionGranted={panel.permissionGranted}
      autostartFailure={panel.autostartFailure}
      lastSyncAt={panel.lastSyncAt}
      updateLabel={panel.updateLabel}
      accessCodeFailure={panel.accessCodeFailure}
      onChange={panel.updateSettings}
      onAutostart={panel.setAutostart}
      onAlwaysOnTop={panel.setAlwaysOnTop}
      onNotifications={panel.setNotifications}
      onClose={onClose}
      onExportData={() => exportBackup(lists())}
      onImportData={async (file, mode) => {
        // Lists that could not be read are not known: a file merged into them, or put in their
        // place, would replace what is stored once the disk takes writes again.
        if (unreadableAtStart) throw new Error(unreadableStorageTexts[unreadableAtStart]);
        const { lists: imported, message } = await importBackup(file, mode, lists);
        setMemos(imported.memos);
        setTodos(imported.todos);
        return message;
      }}
    />
  );
});
