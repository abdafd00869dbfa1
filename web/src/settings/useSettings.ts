import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { hasHost, setCurrentWindowAlwaysOnTop, setWindowOpacity } from "../host/bridge";
import { accessCodeKeeper, type AccessCodeKeeper, type AccessCodeStatus } from "./accessCodeKeeper";
import { pageStorage } from "../storage/pageStorage";
import { withSettings, type Settings } from "./settings";
import { loadProtectedAccessCode, loadSettings, saveSettings } from "./settingsStorage";

export interface SettingsControls {
  settings: Settings;
  updateSettings: (patch: Partial<Settings>) => void;
  setAlwaysOnTop: (enabled: boolean) => Promise<void>;
  /**
   * Whether the platform's protected store holds the access code now in `settings` (`kept`), and
   * the host's text for the last write it refused (`failure`, null when none), for the settings
   * panel to show. `kept` stays false in a browser preview, which has no protected store.
   */
  accessCodeStatus: AccessCodeStatus;
}

const ignore = (): void => undefined;

/**
 * The main widget's settings: loaded once, written back after every change (and at once at
 * start, in normalised form), with the window's opacity and always-on-top following the record.
 */
export function useSettings(keeper: AccessCodeKeeper = accessCodeKeeper()): SettingsControls {
  const [settings, setSettings] = useState<Settings>(() => loadSettings());
  const mounted = useRef(true);
  const codeEdited = useRef(false);
  const subscribe = useCallback((listener: () => void) => keeper.subscribe(listener), [keeper]);
  const accessCodeStatus = useSyncExternalStore(subscribe, () => keeper.status());

  useEffect(() => {
    mounted.current = true;
    loadProtectedAccessCode(pageStorage(), keeper).then((code) => {
      if (!mounted.current) return;
      // A code typed while the store was read stays (the keeper writes it).
      setSettings((current) =>
        codeEdited.current ? current : { ...current, messageAccessCode: code },
      );
    }, ignore);
    return () => {
      mounted.current = false;
    };
  }, [keeper]);

  // Written again once the store has taken the code, which drops an old record's code.
  const codeKept = accessCodeStatus.kept;
  useEffect(() => {
    saveSettings(settings, pageStorage(), keeper);
  }, [settings, keeper, codeKept]);

  useEffect(() => {
    if (hasHost()) setWindowOpacity(settings.opacity).catch(ignore);
  }, [settings.opacity]);

  useEffect(() => {
    if (hasHost()) setCurrentWindowAlwaysOnTop(settings.alwaysOnTop).catch(ignore);
  }, [settings.alwaysOnTop]);

  const updateSettings = useCallback((patch: Partial<Settings>) => {
    if ("messageAccessCode" in patch) codeEdited.current = true;
    setSettings((current) => withSettings(current, patch));
  }, []);

  const setAlwaysOnTop = useCallback(async (enabled: boolean) => {
    if (hasHost()) {
      try {
        await setCurrentWindowAlwaysOnTop(enabled);
      } catch {
        return;
      }
    }
    setSettings((current) => withSettings(current, { alwaysOnTop: enabled }));
  }, []);

  return { settings, updateSettings, setAlwaysOnTop, accessCodeStatus };
}
