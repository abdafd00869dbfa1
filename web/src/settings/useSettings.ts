import { useCallback, useEffect, useRef, useState } from "react";
import { hasHost, setCurrentWindowAlwaysOnTop, setWindowOpacity } from "../host/bridge";
import { withSettings, type Settings } from "./settings";
import { loadProtectedAccessCode, loadSettings, saveSettings } from "./settingsStorage";

export interface SettingsControls {
  settings: Settings;
  updateSettings: (patch: Partial<Settings>) => void;
  setAlwaysOnTop: (enabled: boolean) => Promise<void>;
}

const ignore = (): void => undefined;

/**
 * The main widget's settings: loaded once, written back after every change (and at once at
 * start, in normalised form), with the window's opacity and always-on-top following the record.
 */
export function useSettings(): SettingsControls {
  const [settings, setSettings] = useState<Settings>(() => loadSettings());
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    loadProtectedAccessCode().then((code) => {
      // A new record even for the same code: the write that follows drops a moved old code.
      if (mounted.current) setSettings((current) => ({ ...current, messageAccessCode: code }));
    }, ignore);
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    saveSettings(settings);
  }, [settings]);

  useEffect(() => {
    if (hasHost()) setWindowOpacity(settings.opacity).catch(ignore);
  }, [settings.opacity]);

  useEffect(() => {
    if (hasHost()) setCurrentWindowAlwaysOnTop(settings.alwaysOnTop).catch(ignore);
  }, [settings.alwaysOnTop]);

  const updateSettings = useCallback((patch: Partial<Settings>) => {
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

  return { settings, updateSettings, setAlwaysOnTop };
}
