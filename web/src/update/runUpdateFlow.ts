import type { UpdateStatus } from "./updateStatus";

/** One progress event of the facility's download-and-install. */
export interface UpdateProgress {
  event: string;
  contentLength?: unknown;
  chunkLength?: unknown;
}

export interface OfferedUpdate {
  version: string;
  downloadAndInstall(onProgress: (progress: UpdateProgress) => void): Promise<void>;
}

export interface Updater {
  check(): Promise<OfferedUpdate | null>;
  relaunch(): Promise<void>;
}

export type UpdateOutcome = { outcome: "up-to-date" } | { outcome: "installed"; version: string };

function contentLengthOf(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : null;
}

function chunkLengthOf(value: unknown): number {
  const length = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof length === "number" && Number.isFinite(length) && length > 0 ? length : 0;
}

/** Checks, downloads, installs and restarts; rejects when any step fails. */
export async function runUpdateFlow(
  updater: Updater,
  onStatus: (status: UpdateStatus) => void,
): Promise<UpdateOutcome> {
  onStatus({ phase: "checking" });
  const update = await updater.check();
  if (!update) {
    onStatus({ phase: "up-to-date" });
    return { outcome: "up-to-date" };
  }
  const version = update.version;
  let downloadedBytes = 0;
  let totalBytes: number | null = null;
  onStatus({ phase: "available", version });
  await update.downloadAndInstall((progress) => {
    if (progress.event === "Started") {
      totalBytes = contentLengthOf(progress.contentLength);
      onStatus({ phase: "downloading", version, downloadedBytes, totalBytes });
    } else if (progress.event === "Progress") {
      downloadedBytes += chunkLengthOf(progress.chunkLength);
      onStatus({ phase: "downloading", version, downloadedBytes, totalBytes });
    } else {
      onStatus({ phase: "installing", version });
    }
  });
  onStatus({ phase: "restarting", version });
  await updater.relaunch();
  return { outcome: "installed", version };
}
