import { faultRecheckMs, type StorageFault } from "./storageFault";

// A value that one window keeps in web storage, read and replaced synchronously, so the caller
// that changes it learns at once whether the write landed. A write that does not land leaves
// the new value in force for this run (what the user typed stays on screen) and leaves storage
// as it was; `saveFailed` tells so while the value on screen differs from what storage holds.
//
// Storage taking a write is not the disk taking it: with `reachesDisk`, every write that storage
// took is followed by the host's word on the disk. While the disk refuses, the change counts as
// unsaved; the cell asks again every minute and, once the disk takes writes again, writes the
// value once more so that it reaches the disk.

export interface StoredState<T> {
  value: T;
  /** True while a change made here is on screen but not stored (its write did not land). */
  saveFailed: boolean;
  /** Why the change is not stored, while `saveFailed`; null otherwise. */
  fault: StorageFault | null;
}

export interface StoredCell<T> {
  /** The current state; the same object until the next change (a snapshot for React). */
  get(): StoredState<T>;
  /** Replaces the value and writes it; false when the write did not land. */
  set(value: T): boolean;
  /**
   * Takes a value another window stored, without writing it back. While a change made here is
   * unsaved, `keepUnsaved` carries it over onto the stored value, so it stays on screen.
   */
  take(value: T): void;
  subscribe(listener: () => void): () => void;
  /** Ends the minute's asking again; for a window that goes. */
  stop(): void;
}

export interface StoredCellOptions<T> {
  /** The incoming stored value with the unsaved changes (`shown` against `stored`) put back. */
  keepUnsaved?: (stored: T, shown: T, incoming: T) => T;
  /** Whether what storage took reaches the disk: null when it does or nobody can tell. */
  reachesDisk?: () => Promise<StorageFault | null>;
}

/**
 * Writes the value; `again` when storage may hold this very value already and it must still go
 * to the disk (the engine passes over a write of the value it holds).
 */
export type StoredCellSave<T> = (value: T, again: boolean) => boolean;

function sameStoredValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

export function createStoredCell<T>(
  initial: T,
  save: StoredCellSave<T>,
  { keepUnsaved = (_stored, _shown, incoming) => incoming, reachesDisk }: StoredCellOptions<T> = {},
): StoredCell<T> {
  let state: StoredState<T> = { value: initial, saveFailed: false, fault: null };
  // What storage holds as far as this window knows: the last value written or taken here.
  let stored = initial;
  // The host's word on the disk after the latest write here; null while it takes writes.
  let diskFault: StorageFault | null = null;
  // Only the answer to the latest question counts.
  let question = 0;
  let recheck: ReturnType<typeof setInterval> | undefined;
  const listeners = new Set<() => void>();

  const change = (value: T) => {
    const refused = !sameStoredValue(value, stored);
    const fault = refused ? "full" : diskFault;
    state = { value, saveFailed: fault !== null, fault };
    for (const listener of [...listeners]) listener();
  };

  const ask = async (): Promise<StorageFault | null> => {
    try {
      return (await reachesDisk?.()) ?? null;
    } catch {
      return null;
    }
  };

  const write = (value: T, again: boolean): boolean => {
    const saved = save(value, again);
    if (saved) {
      stored = value;
      if (reachesDisk) void confirm();
    }
    change(value);
    return saved;
  };

  const confirm = async () => {
    const asked = ++question;
    const fault = await ask();
    if (asked !== question) return;
    diskFault = fault;
    keepAsking();
    change(state.value);
  };

  const askAgain = async () => {
    const asked = ++question;
    const fault = await ask();
    if (asked !== question) return;
    if (fault) {
      diskFault = fault;
      change(state.value);
      return;
    }
    write(state.value, true);
  };

  const keepAsking = () => {
    if (diskFault && recheck === undefined) {
      recheck = setInterval(() => void askAgain(), faultRecheckMs);
    } else if (!diskFault && recheck !== undefined) {
      clearInterval(recheck);
      recheck = undefined;
    }
  };

  return {
    get: () => state,
    set: (value) => write(value, false),
    take(incoming) {
      const shown = state.saveFailed ? keepUnsaved(stored, state.value, incoming) : incoming;
      stored = incoming;
      change(shown);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    stop() {
      clearInterval(recheck);
      recheck = undefined;
      question += 1;
    },
  };
}
