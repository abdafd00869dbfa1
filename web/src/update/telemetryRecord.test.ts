// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import {
  createInstallId,
  ensureTelemetryRecord,
  formatInstallId,
  hasReportSinceOptOut,
  isHeartbeatDue,
  loadTelemetryRecord,
  markHeartbeatSent,
  markOptedOut,
  telemetryStorageKey,
  type TelemetryRecord,
} from "./telemetryRecord";

const id = "0f1e2d3c-4b5a-4697-8877-665544332211";
const day = 86_400_000;

function storageWith(value?: string): Storage {
  const storage = window.localStorage;
  storage.clear();
  if (value !== undefined) storage.setItem(telemetryStorageKey, value);
  return storage;
}

describe("install ids", () => {
  it("sets the version and variant bits and writes lower-case groups", () => {
    const bytes = Array.from({ length: 20 }, () => 0xff);
    expect(formatInstallId(bytes)).toBe("ffffffff-ffff-4fff-bfff-ffffffffffff");
    expect(formatInstallId(new Uint8Array(16))).toBe("00000000-0000-4000-8000-000000000000");
  });

  it("refuses fewer than 16 random bytes", () => {
    expect(() => formatInstallId(new Uint8Array(15))).toThrow(
      "익명 ID를 만들 난수 길이가 부족해요.",
    );
  });

  it("makes a new version-4 id each time", () => {
    const a = createInstallId();
    expect(a).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(createInstallId()).not.toBe(a);
  });
});

describe("loadTelemetryRecord", () => {
  it.each<[string | undefined, TelemetryRecord | null]>([
    [undefined, null],
    ["not json", null],
    ["[]", null],
    ['"text"', null],
    [JSON.stringify({ installId: "0f1e2d3c-4b5a-3697-8877-665544332211" }), null],
    [JSON.stringify({ installId: "0f1e2d3c-4b5a-4697-c877-665544332211" }), null],
    [JSON.stringify({ installId: id.toUpperCase() }), { installId: id.toUpperCase() }],
    [
      JSON.stringify({
        installId: id,
        lastReportedAt: 5,
        lastReportedVersion: "0.7.31-beta.1",
        optedOutAt: 0,
      }),
      { installId: id, lastReportedAt: 5, lastReportedVersion: "0.7.31-beta.1", optedOutAt: 0 },
    ],
    [
      JSON.stringify({
        installId: id,
        lastReportedAt: -1,
        lastReportedVersion: "0.7",
        optedOutAt: "5",
      }),
      { installId: id },
    ],
  ])("reads %s as %j", (stored, record) => {
    expect(loadTelemetryRecord(storageWith(stored))).toEqual(record);
  });

  it("replaces a record with a bad install id by a new one, stored at once", () => {
    const storage = storageWith(JSON.stringify({ installId: "nope", lastReportedAt: 1 }));
    const record = ensureTelemetryRecord(storage, () => id);
    expect(record).toEqual({ installId: id });
    expect(JSON.parse(storage.getItem(telemetryStorageKey)!)).toEqual({ installId: id });
  });
});

describe("heartbeat and opt-out rules", () => {
  const reported: TelemetryRecord = {
    installId: id,
    lastReportedAt: 1_000 * day,
    lastReportedVersion: "0.7.31",
  };

  it.each<[string, TelemetryRecord, number, string, boolean]>([
    ["never reported", { installId: id }, 0, "0.7.31", true],
    ["23 hours later", reported, 1_000 * day + 23 * 3_600_000, "0.7.31", false],
    ["24 hours later", reported, 1_001 * day, "0.7.31", true],
    ["at once after an update", reported, 1_000 * day + 1, "0.7.32", true],
    ["after an opt-out", { ...reported, optedOutAt: 1_000 * day }, 1_000 * day, "0.7.31", true],
  ])("%s: due is %s", (_, record, now, version, due) => {
    expect(isHeartbeatDue(record, now, version)).toBe(due);
  });

  it("a heartbeat keeps only the id, the answer's time and the version", () => {
    const optedOut = { ...reported, optedOutAt: 7 };
    expect(markHeartbeatSent(optedOut, 42, "0.7.32", 99)).toEqual({
      installId: id,
      lastReportedAt: 42,
      lastReportedVersion: "0.7.32",
    });
    expect(markHeartbeatSent(optedOut, undefined, "0.7.32", 99).lastReportedAt).toBe(99);
  });

  it.each<[string, TelemetryRecord | null, boolean]>([
    ["no record", null, false],
    ["never reported", { installId: id }, false],
    ["reported at 0", { installId: id, lastReportedAt: 0 }, false],
    ["reported", reported, true],
    ["opted out after the report", { ...reported, optedOutAt: 1_000 * day + 1 }, false],
    ["reported after the opt-out", { ...reported, optedOutAt: 1_000 * day - 1 }, true],
  ])("%s: an opt-out is owed is %s", (_, record, owed) => {
    expect(hasReportSinceOptOut(record)).toBe(owed);
  });

  it("an opt-out keeps every field", () => {
    expect(markOptedOut(reported, 5)).toEqual({ ...reported, optedOutAt: 5 });
  });
});
