import { writeStoredJson } from "../storage/storedJson";

// The anonymous install id with the dates of its last heartbeat and opt-out, in web storage.

export const telemetryStorageKey = "pomizell-desktop:anonymous-telemetry:v1";
export const heartbeatIntervalMs = 86_400_000;
export const shortRandomText = "익명 ID를 만들 난수 길이가 부족해요.";

export interface TelemetryRecord {
  installId: string;
  lastReportedAt?: number;
  lastReportedVersion?: string;
  optedOutAt?: number;
}

const installIdPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const versionPattern = /^\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?$/;

/** The UUID text of the first 16 random bytes, marked as version 4. */
export function formatInstallId(bytes: ArrayLike<number>): string {
  if (bytes.length < 16) throw new Error(shortRandomText);
  const b = Array.from({ length: 16 }, (_, i) => (bytes[i] ?? 0) & 0xff);
  b[6] = (b[6]! & 0x0f) | 0x40;
  b[8] = (b[8]! & 0x3f) | 0x80;
  const hex = b.map((byte) => byte.toString(16).padStart(2, "0")).join("");
  return [
    hex.slice(0, 8),
    hex.slice(8, 12),
    hex.slice(12, 16),
    hex.slice(16, 20),
    hex.slice(20),
  ].join("-");
}

export function createInstallId(): string {
  return formatInstallId(crypto.getRandomValues(new Uint8Array(16)));
}

function timeOrNone(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : undefined;
}

export function loadTelemetryRecord(storage: Storage | undefined): TelemetryRecord | null {
  let stored: unknown;
  try {
    const text = storage?.getItem(telemetryStorageKey);
    if (text === null || text === undefined) return null;
    stored = JSON.parse(text);
  } catch {
    return null;
  }
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return null;
  const value = stored as Record<string, unknown>;
  if (typeof value.installId !== "string" || !installIdPattern.test(value.installId)) return null;
  const record: TelemetryRecord = { installId: value.installId };
  const lastReportedAt = timeOrNone(value.lastReportedAt);
  if (lastReportedAt !== undefined) record.lastReportedAt = lastReportedAt;
  if (
    typeof value.lastReportedVersion === "string" &&
    versionPattern.test(value.lastReportedVersion)
  ) {
    record.lastReportedVersion = value.lastReportedVersion;
  }
  const optedOutAt = timeOrNone(value.optedOutAt);
  if (optedOutAt !== undefined) record.optedOutAt = optedOutAt;
  return record;
}

/** Stores the record; false when web storage is missing or refuses it (full, for example). */
export function saveTelemetryRecord(
  storage: Storage | undefined,
  record: TelemetryRecord,
): boolean {
  return writeStoredJson(telemetryStorageKey, record, storage);
}

/** The stored record, or a new one holding only a new install id, stored at once. */
export function ensureTelemetryRecord(
  storage: Storage | undefined,
  newInstallId: () => string = createInstallId,
): TelemetryRecord {
  const stored = loadTelemetryRecord(storage);
  if (stored) return stored;
  const record = { installId: newInstallId() };
  saveTelemetryRecord(storage, record);
  return record;
}

export function isHeartbeatDue(record: TelemetryRecord, now: number, version: string): boolean {
  return (
    record.optedOutAt !== undefined ||
    record.lastReportedAt === undefined ||
    record.lastReportedVersion !== version ||
    now - record.lastReportedAt >= heartbeatIntervalMs
  );
}

export function markHeartbeatSent(
  record: TelemetryRecord,
  recordedAt: unknown,
  version: string,
  now: number,
): TelemetryRecord {
  return {
    installId: record.installId,
    lastReportedAt: recordedAt === undefined || recordedAt === null ? now : (recordedAt as number),
    lastReportedVersion: version,
  };
}

export function hasReportSinceOptOut(record: TelemetryRecord | null): boolean {
  if (!record || record.lastReportedAt === undefined || record.lastReportedAt === 0) return false;
  return record.optedOutAt === undefined || record.optedOutAt < record.lastReportedAt;
}

export function markOptedOut(record: TelemetryRecord, now: number): TelemetryRecord {
  return { ...record, optedOutAt: now };
}
