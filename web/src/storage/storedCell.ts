// A value that one window keeps in web storage, read and replaced synchronously, so the caller
// that changes it learns at once whether the write landed. A write that does not land leaves
// the new value in force for this run (what the user typed stays on screen) and leaves storage
// as it was; `saveFailed` tells so while the value on screen differs from what storage holds.

export interface StoredState<T> {
  value: T;
  /** True while a change made here is on screen but not in storage (its write did not land). */
  saveFailed: boolean;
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
}

export interface StoredCellOptions<T> {
  /** The incoming stored value with the unsaved changes (`shown` against `stored`) put back. */
  keepUnsaved?: (stored: T, shown: T, incoming: T) => T;
}

function sameStoredValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

export function createStoredCell<T>(
  initial: T,
  save: (value: T) => boolean,
  { keepUnsaved = (_stored, _shown, incoming) => incoming }: StoredCellOptions<T> = {},
): StoredCell<T> {
  let state: StoredState<T> = { value: initial, saveFailed: false };
  // What storage holds as far as this window knows: the last value written or taken here.
  let stored = initial;
  const listeners = new Set<() => void>();
  const change = (value: T) => {
    state = { value, saveFailed: !sameStoredValue(value, stored) };
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => state,
    set(value) {
      const saved = save(value);
      if (saved) stored = value;
      change(value);
      return saved;
    },
    take(incoming) {
      const shown = state.saveFailed ? keepUnsaved(stored, state.value, incoming) : incoming;
      stored = incoming;
      change(shown);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
