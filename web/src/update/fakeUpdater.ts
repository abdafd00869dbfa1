import { vi } from "vitest";
import type { UpdateProgress, Updater } from "./runUpdateFlow";

/** A fake update facility that offers `version` and replays `events` while it installs. */
export function fakeUpdater(version: string | null, events: UpdateProgress[] = []) {
  const relaunch = vi.fn(async () => {});
  const downloadAndInstall = vi.fn(async (onProgress: (p: UpdateProgress) => void) => {
    for (const event of events) onProgress(event);
  });
  const updater: Updater = {
    check: vi.fn(async () => (version === null ? null : { version, downloadAndInstall })),
    relaunch,
  };
  return { updater, relaunch, downloadAndInstall };
}
