import type { TelemetryEvent } from "../server/endpoints";
import {
  ensureTelemetryRecord,
  hasReportSinceOptOut,
  isHeartbeatDue,
  loadTelemetryRecord,
  markHeartbeatSent,
  markOptedOut,
  saveTelemetryRecord,
} from "./telemetryRecord";

export type TelemetryPlatform = TelemetryEvent["platform"];

export interface UsageReportOptions {
  enabled: boolean;
  storage: Storage | undefined;
  runningVersion: () => Promise<string>;
  platform: TelemetryPlatform;
  send: (event: TelemetryEvent) => Promise<unknown>;
  now: () => number;
  /** False once the setting changed again or the widget unmounted: nothing is stored then. */
  isCurrent: () => boolean;
  newInstallId?: () => string;
}

/** "windows" on Windows, "linux" on this desktop; the platforms the server counts. */
export function telemetryPlatform(isWindows: boolean): TelemetryPlatform {
  return isWindows ? "windows" : "linux";
}

function recordedAtOf(answer: unknown): unknown {
  return answer !== null && typeof answer === "object"
    ? (answer as Record<string, unknown>).recordedAt
    : undefined;
}

/** One heartbeat or opt-out report; every failure is swallowed and stores nothing. */
export async function runUsageReport(options: UsageReportOptions): Promise<void> {
  try {
    const version = await options.runningVersion();
    if (!options.enabled) {
      const record = loadTelemetryRecord(options.storage);
      if (!record || !hasReportSinceOptOut(record)) return;
      await options.send({
        event: "opt_out",
        installId: record.installId,
        platform: options.platform,
        version,
      });
      if (options.isCurrent()) {
        saveTelemetryRecord(options.storage, markOptedOut(record, options.now()));
      }
      return;
    }
    const record = ensureTelemetryRecord(options.storage, options.newInstallId);
    if (!isHeartbeatDue(record, options.now(), version)) return;
    const answer = await options.send({
      event: "heartbeat",
      installId: record.installId,
      platform: options.platform,
      version,
    });
    if (options.isCurrent()) {
      saveTelemetryRecord(
        options.storage,
        markHeartbeatSent(record, recordedAtOf(answer), version, options.now()),
      );
    }
  } catch {
    // The next start of the widget or the next change of the setting tries again.
  }
}
