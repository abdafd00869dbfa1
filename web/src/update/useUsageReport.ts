import { useEffect } from "react";

import { pageStorage } from "../storage/pageStorage";
import { applicationVersion, hasHost, isWindowsPlatform } from "../host/bridge";
import { sendTelemetryEvent } from "../server/endpoints";
import { runUsageReport, telemetryPlatform } from "./usageReport";

/** Sends the heartbeat or the opt-out at mount and at every change of the setting. */
export function useUsageReport(anonymousTelemetry: boolean): void {
  useEffect(() => {
    if (!hasHost()) return;
    let current = true;
    void runUsageReport({
      enabled: anonymousTelemetry,
      storage: pageStorage(),
      runningVersion: applicationVersion,
      platform: telemetryPlatform(isWindowsPlatform()),
      send: sendTelemetryEvent,
      now: Date.now,
      isCurrent: () => current,
    });
    return () => {
      current = false;
    };
  }, [anonymousTelemetry]);
}
