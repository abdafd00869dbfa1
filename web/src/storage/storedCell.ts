// A value that one window keeps in web storage, read and replaced synchronously, so the caller
// that changes it learns at once whether the write landed. A write that does not land leaves
// the new value in force for this run (what the user typed stays on screen) and leaves storage
// as it was; `saveFailed` tells so until a later write lands.

export interface StoredState<T> {
  value: T;
  /** True while the latest write did not land. */
  saveFailed: boolean;
}

export interface StoredCell<T> {
  /** The current state; the same object until the next change (a snapshot for React). */
  get(): StoredState<T>;
  /** Replaces the value and writes it; false when the write did not land. */
  set(value: T): boolean;
  /** Takes a value another window stored, without writing it back. */
  take(value: T): void;
  subscribe(listener: () => void): () => void;
}

export function createStoredCell<T>(initial: T, save: (value: T) => boolean): StoredCell<T> {
  let state: StoredState<T> = { value: initial, saveFailed: false };
  const listeners = new Set<() => void>();
  const change = (next: StoredState<T>) => {
    state = next;
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => state,
    set(value) {
      const saved = save(value);
      change({ value, saveFailed: !saved });
      return saved;
    },
    take(value) {
      change({ value, saveFailed: state.saveFailed });
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
