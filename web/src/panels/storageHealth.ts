import { useEffect, useState } from "react";
import { checkWebStorage } from "../host/bridge";
import { holdStorageWrites, pageStorage } from "../storage/pageStorage";
import type { StorageFault } from "../storage/storageFault";

// The host's word on whether web storage reaches the disk, for the stores that show "saved" and
// for the widget at start.

/** Why writes do not reach the disk now, or null when they do (or nobody can tell). */
export async function storageFault(): Promise<StorageFault | null> {
  try {
    const state = await checkWebStorage();
    return state === "ok" ? null : state;
  } catch {
    return null;
  }
}

let heldNothingAtStart = false;
let startAnswer: Promise<StorageFault | null> | undefined;

/**
 * Notes whether web storage held anything as the page starts, before the page writes. An engine
 * that cannot open its storage on the disk shows it empty; the host's answer tells the two apart.
 */
export function noteStorageAtStart(storage: Storage | undefined = pageStorage()): void {
  let length: number;
  try {
    length = storage?.length ?? 0;
  } catch {
    length = 0;
  }
  heldNothingAtStart = length === 0;
  startAnswer = undefined;
  holdStorageWrites(false);
}

/**
 * The fault when storage held nothing at start and cannot be written; null otherwise. The host
 * is asked once, at the first call. With a fault, the page's storage takes no more writes for the
 * run: what it holds on the disk is not known, and a write would replace it once the disk is
 * mended.
 */
export function unreadableAtStart(): Promise<StorageFault | null> {
  const heldNothing = heldNothingAtStart;
  startAnswer ??= storageFault().then((fault) => {
    const unreadable = heldNothing ? fault : null;
    if (unreadable) holdStorageWrites(true);
    return unreadable;
  });
  return startAnswer;
}

/** `unreadableAtStart` for a component: null until the answer is in. */
export function useUnreadableAtStart(): StorageFault | null {
  const [fault, setFault] = useState<StorageFault | null>(null);
  useEffect(() => {
    let live = true;
    void unreadableAtStart().then((answer) => {
      if (live) setFault(answer);
    });
    return () => {
      live = false;
    };
  }, []);
  return fault;
}
