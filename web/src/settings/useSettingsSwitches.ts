import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { BubbleMessage } from "../bubble/bubbleMessage";
import type { Settings } from "./settings";
import { checkSwitchesAtStart, setAutostart, setNotifications } from "./settingsSwitches";

export interface SettingsSwitches {
  permissionGranted: boolean;
  /** The host's text when start at login could not be switched, else null. */
  autostartFailure: string | null;
  setAutostart(enabled: boolean): Promise<void>;
  setNotifications(enabled: boolean): Promise<void>;
}

/**
 * The widget's start-at-login and notification switches, with their checks once at start.
 * The handlers given may change between renders; the latest ones are used.
 */
export function useSettingsSwitches(
  updateSettings: (patch: Partial<Settings>) => void,
  showTransientBubble: (message: BubbleMessage) => void,
): SettingsSwitches {
  const [permissionGranted, setPermissionGranted] = useState(false);
  const [autostartFailure, setAutostartFailure] = useState<string | null>(null);
  const latest = useRef({ updateSettings, showTransientBubble });
  useLayoutEffect(() => {
    latest.current = { updateSettings, showTransientBubble };
  });

  const targets = useMemo(
    () => ({
      updateSettings: (patch: Partial<Settings>) => latest.current.updateSettings(patch),
      showTransientBubble: (message: BubbleMessage) => latest.current.showTransientBubble(message),
      setPermissionGranted,
      setAutostartFailure,
    }),
    [],
  );

  useEffect(() => {
    let live = true;
    void checkSwitchesAtStart(targets, () => live);
    return () => {
      live = false;
    };
  }, [targets]);

  return {
    permissionGranted,
    autostartFailure,
    setAutostart: useCallback((enabled: boolean) => setAutostart(enabled, targets), [targets]),
    setNotifications: useCallback(
      (enabled: boolean) => setNotifications(enabled, targets),
      [targets],
    ),
  };
}
