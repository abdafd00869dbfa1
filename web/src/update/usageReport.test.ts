// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { TelemetryEvent } from "../server/endpoints";
import { loadTelemetryRecord } from "./telemetryRecord";
import { runUsageReport, telemetryPlatform, type UsageReportOptions } from "./usageReport";

const id = "0f1e2d3c-4b5a-4697-8877-665544332211";
const hour = 3_600_000;

describe("the usage report", () => {
  let now = 1_000_000;
  let send: ReturnType<typeof vi.fn<(event: TelemetryEvent) => Promise<unknown>>>;

  function report(enabled: boolean, overrides: Partial<UsageReportOptions> = {}) {
    return runUsageReport({
      enabled,
      storage: window.localStorage,
      runningVersion: async () => "0.7.31",
      platform: telemetryPlatform(false),
      send,
      now: () => now,
      isCurrent: () => true,
      newInstallId: () => id,
      ...overrides,
    });
  }

  beforeEach(() => {
    window.localStorage.clear();
    now = 1_000_000;
    send = vi.fn(async () => ({ recordedAt: now }));
  });

  it("walks through a user switching the setting off and on again", async () => {
    await report(true);
    expect(send).toHaveBeenLastCalledWith({
      event: "heartbeat",
      installId: id,
      platform: "linux",
      version: "0.7.31",
    });
    expect(loadTelemetryRecord(window.localStorage)).toEqual({
      installId: id,
      lastReportedAt: 1_000_000,
      lastReportedVersion: "0.7.31",
    });

    now += hour;
    await report(false);
    expect(send).toHaveBeenLastCalledWith(expect.objectContaining({ event: "opt_out" }));
    expect(loadTelemetryRecord(window.localStorage)?.optedOutAt).toBe(now);

    now += hour;
    await report(true);
    expect(send).toHaveBeenLastCalledWith(expect.objectContaining({ event: "heartbeat" }));
    expect(loadTelemetryRecord(window.localStorage)?.optedOutAt).toBeUndefined();

    await report(false);
    expect(send).toHaveBeenCalledTimes(4);
  });

  it("sends nothing again 23 hours later, and a heartbeat after 24", async () => {
    await report(true);
    now += 23 * hour;
    await report(true);
    expect(send).toHaveBeenCalledTimes(1);
    now += hour;
    await report(true);
    expect(send).toHaveBeenCalledTimes(2);
  });

  it("with the setting off from the first start, no install id ever exists", async () => {
    await report(false);
    expect(send).not.toHaveBeenCalled();
    expect(window.localStorage.length).toBe(0);
  });

  it("switched off before any heartbeat succeeded, sends no opt-out", async () => {
    send.mockRejectedValueOnce(new Error("offline"));
    await report(true);
    expect(loadTelemetryRecord(window.localStorage)).toEqual({ installId: id });
    await report(false);
    expect(send).toHaveBeenCalledTimes(1);
  });

  it("stores nothing for a run whose setting changed before the answer came", async () => {
    await report(true, { isCurrent: () => false });
    expect(send).toHaveBeenCalledOnce();
    expect(loadTelemetryRecord(window.localStorage)).toEqual({ installId: id });
  });

  it("names the platform windows on Windows and linux here", () => {
    expect(telemetryPlatform(true)).toBe("windows");
    expect(telemetryPlatform(false)).toBe("linux");
  });
});
