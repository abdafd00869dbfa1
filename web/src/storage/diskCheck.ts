import { checkWebStorageSinceStart } from "../host/bridge";
import type { StorageFault } from "./storageFault";

// The host's word on whether what web storage took reaches the disk. Only an answer of "ok"
// counts as reaching it: a check that fails, answers what the page does not know or gives no
// answer within the limit counts as a disk that takes no writes, so that no change is ever shown
// as saved on a guess.

/** How long the page waits for the host's answer before it counts as none. */
export const diskCheckLimitMs = 10_000;

export interface DiskAnswer {
  /** Why writes do not reach the disk now; null when they do. */
  now: StorageFault | null;
  /** The same at the run's first check, kept by the host through the page's reloads. */
  atFirstCheck: StorageFault | null;
}

const noAnswer: DiskAnswer = { now: "unwritable", atFirstCheck: "unwritable" };

function faultOf(state: StorageFault | "ok"): StorageFault | null {
  return state === "ok" ? null : state;
}

/** Asks the host once; never rejects. */
export function askDisk(): Promise<DiskAnswer> {
  return new Promise((resolve) => {
    const limit = setTimeout(() => resolve(noAnswer), diskCheckLimitMs);
    checkWebStorageSinceStart().then(
      ({ state, firstState }) => {
        clearTimeout(limit);
        resolve({ now: faultOf(state), atFirstCheck: faultOf(firstState) });
      },
      () => {
        clearTimeout(limit);
        resolve(noAnswer);
      },
    );
  });
}

/** Why writes do not reach the disk now, or null when the host answered that they do. */
export async function askDiskFault(): Promise<StorageFault | null> {
  return (await askDisk()).now;
}
