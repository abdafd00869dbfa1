import { useEffect, useState } from "react";

import { appVersion } from "../config/appVersion";
import { applicationVersion, hasHost } from "../host/bridge";
import { hostUpdater } from "./hostUpdater";
import { startUpdateSchedule } from "./updateSchedule";
import { initialUpdateLabel } from "./updateStatus";

/** The update label of the main widget, with the update schedule running while it is mounted. */
export function useUpdateLabel(): string {
  const [label, setLabel] = useState(initialUpdateLabel);
  useEffect(
    () =>
      startUpdateSchedule({
        hasHost,
        appVersion,
        runningVersion: applicationVersion,
        updater: hostUpdater,
        onLabel: setLabel,
      }),
    [],
  );
  return label;
}
