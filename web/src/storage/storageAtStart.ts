import { useEffect, useState } from "react";
import { askDisk } from "./diskCheck";
import { answerStart, awaitStartAnswer, pageStorage } from "./pageStorage";
import type { StorageFault } from "./storageFault";

// Whether the page's storage could be read as the page starts. An engine that cannot open its
// storage on the disk shows it empty; the host's answer tells that apart from storage that holds
// nothing yet. Until the answer is in, nothing is written (see pageStorage.ts) and the lists take
// no entry.

interface StartAnswer {
  unreadable: StorageFault | null;
}

let heldNothingAtStart = false;
let startAnswer: Promise<StartAnswer> | undefined;
// The answer once it is in; a page that never noted its start counts as readable.
let settled: StartAnswer | undefined = { unreadable: null };

function ask(heldNothing: boolean): Promise<StartAnswer> {
  return askDisk().then(({ now, atFirstCheck }) => {
    // The run's first answer counts too: a page reloaded after a start that could not read
    // storage finds storage as empty, though the disk may take writes by now.
    const unreadable = heldNothing ? (atFirstCheck ?? now) : null;
    answerStart(unreadable !== null);
    settled = { unreadable };
    return settled;
  });
}

/**
 * Notes whether web storage holds anything as the page starts, before the page writes, and asks
 * the host. From here until the answer is in, writes stay in memory.
 */
export function noteStorageAtStart(storage: Storage | undefined = pageStorage()): void {
  let length: number;
  try {
    length = storage?.length ?? 0;
  } catch {
    length = 0;
  }
  heldNothingAtStart = length === 0;
  settled = undefined;
  awaitStartAnswer();
  startAnswer = ask(heldNothingAtStart);
}

/**
 * The fault when storage held nothing at start and cannot be written; null otherwise. With a
 * fault, the page's storage takes no more writes for the run.
 */
export async function unreadableAtStart(): Promise<StorageFault | null> {
  startAnswer ??= ask(heldNothingAtStart);
  return (await startAnswer).unreadable;
}

export interface StorageAtStart {
  /** False until the start's answer is in: the lists take no entry before. */
  known: boolean;
  /** `unreadableAtStart`, once known. */
  unreadable: StorageFault | null;
}

/** What the start found, for a component. */
export function useStorageAtStart(): StorageAtStart {
  const [answer, setAnswer] = useState<StartAnswer | undefined>(() => settled);
  useEffect(() => {
    if (answer) return;
    let live = true;
    void unreadableAtStart().then((unreadable) => {
      if (live) setAnswer({ unreadable });
    });
    return () => {
      live = false;
    };
  }, [answer]);
  return { known: answer !== undefined, unreadable: answer?.unreadable ?? null };
}
