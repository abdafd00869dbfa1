import { faultRecheckMs, type StorageFault } from "./storageFault";

// A value that one window keeps in web storage, read and replaced synchronously: the one save
// protocol of the memo pad, the to-do list and every sticky note. A write that does not land
// leaves the new value in force for this run (what the user typed stays on screen) and leaves
// storage as it was; `saveFailed` tells so, with the reason, until the value is stored or a newer
// one arrives from another window.
//
// Storage taking a write is not the disk taking it: with `reachesDisk`, every write that storage
// took is followed by the host's word on the disk, and the change counts as saved only once that
// word is "it does". While storage or the disk refuses, the cell tries again every minute until
// the value lands.

export interface StoredState<T> {
  value: T;
  /** True while a change made here is on screen but not stored. */
  saveFailed: boolean;
  /** Why the change is not stored, while `saveFailed`; null otherwise. */
  fault: StorageFault | null;
  /** True while storage took the latest change and the disk's word on it is not in. */
  saving: boolean;
}

export interface StoredCell<T> {
  /** The current state; the same object until the next change (a snapshot for React). */
  get(): StoredState<T>;
  /** Replaces the value and writes it; false when storage did not take the write. */
  set(value: T): boolean;
  /**
   * Takes a value another window stored, without writing it back. While a change made here is
   * unsaved, `keepUnsaved` decides what of it stays on screen over the stored value.
   */
  take(value: T): void;
  subscribe(listener: () => void): () => void;
  /** Ends the minute's trying again; for a window that goes. */
  stop(): void;
}

export interface StoredCellOptions<T> {
  /**
   * The incoming stored value with the unsaved changes (`shown` against `stored`) that are newer
   * than the incoming ones put back. Default: the incoming value.
   */
  keepUnsaved?: (stored: T, shown: T, incoming: T) => T;
  /** Whether what storage took reaches the disk: null only when the host said it does. */
  reachesDisk?: () => Promise<StorageFault | null>;
  /** How long after the latest write the disk is asked (one question for a burst of keystrokes). */
  askAfterMs?: number;
}

/**
 * Writes the value; `again` when storage may hold this very value already and it must still go
 * to the disk (the engine passes over a write of the value it holds).
 */
export type StoredCellSave<T> = (value: T, again: boolean) => boolean;

function sameStoredValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function createStoredCell<T>(
  initial: T,
  save: StoredCellSave<T>,
  {
    keepUnsaved = (_stored, _shown, incoming) => incoming,
    reachesDisk,
    askAfterMs = 0,
  }: StoredCellOptions<T> = {},
): StoredCell<T> {
  let state: StoredState<T> = { value: initial, saveFailed: false, fault: null, saving: false };
  // What storage holds as far as this window knows: the last value written or taken here.
  let stored = initial;
  // Storage's own refusal of the latest write here (a full one); null when it took it.
  let refused: StorageFault | null = null;
  // The host's word on the disk after the latest write here; null while it takes writes.
  let diskFault: StorageFault | null = null;
  let awaitingDisk = false;
  // Only the answer to the latest question counts.
  let question = 0;
  let retry: ReturnType<typeof setInterval> | undefined;
  const listeners = new Set<() => void>();

  const keepTrying = () => {
    if (state.saveFailed && retry === undefined) {
      retry = setInterval(() => void tryAgain(), faultRecheckMs);
    } else if (!state.saveFailed && retry !== undefined) {
      clearInterval(retry);
      retry = undefined;
    }
  };

  const change = (value: T) => {
    const unsavedHere = !sameStoredValue(value, stored);
    const fault = unsavedHere ? (refused ?? diskFault ?? "full") : diskFault;
    state = { value, saveFailed: fault !== null, fault, saving: fault === null && awaitingDisk };
    keepTrying();
    for (const listener of [...listeners]) listener();
  };

  const ask = async (): Promise<StorageFault | null> => {
    try {
      return reachesDisk ? await reachesDisk() : null;
    } catch {
      return "unwritable";
    }
  };

  const confirm = async () => {
    const asked = ++question;
    if (askAfterMs > 0) await wait(askAfterMs);
    if (asked !== question) return;
    const fault = await ask();
    if (asked !== question) return;
    diskFault = fault;
    awaitingDisk = false;
    change(state.value);
  };

  const write = (value: T, again: boolean): boolean => {
    question += 1;
    const saved = save(value, again);
    if (saved) {
      stored = value;
      refused = null;
      awaitingDisk = reachesDisk !== undefined;
    } else {
      refused = "full";
      awaitingDisk = false;
    }
    change(value);
    if (saved && reachesDisk) void confirm();
    return saved;
  };

  // Every minute while the change is unsaved: when storage took it but the disk did not, asks the
  // disk first (a write would only land in storage's memory again); otherwise writes it again.
  const tryAgain = async () => {
    if (refused === null && reachesDisk) {
      const asked = ++question;
      const fault = await ask();
      if (asked !== question) return;
      if (fault) {
        diskFault = fault;
        change(state.value);
        return;
      }
    }
    write(state.value, true);
  };

  return {
    get: () => state,
    set: (value) => write(value, false),
    take(incoming) {
      const shown = state.saveFailed ? keepUnsaved(stored, state.value, incoming) : incoming;
      stored = incoming;
      if (sameStoredValue(shown, incoming)) refused = null;
      change(shown);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    stop() {
      clearInterval(retry);
      retry = undefined;
      question += 1;
    },
  };
}
