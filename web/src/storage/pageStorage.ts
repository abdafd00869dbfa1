let writesHeld = false;

/** Storage that reads through to the page's own and refuses every write, as a full one does. */
class WritesHeldStorage implements Storage {
  constructor(private readonly storage: Storage) {}

  get length(): number {
    return this.storage.length;
  }
  key(index: number): string | null {
    return this.storage.key(index);
  }
  getItem(key: string): string | null {
    return this.storage.getItem(key);
  }
  setItem(): void {
    throw new DOMException("Writes are held for this run", "QuotaExceededError");
  }
  removeItem(): void {
    throw new DOMException("Writes are held for this run", "QuotaExceededError");
  }
  clear(): void {
    throw new DOMException("Writes are held for this run", "QuotaExceededError");
  }
}

/** The page's web storage, or none when it cannot be reached. */
export function pageStorage(): Storage | undefined {
  try {
    if (typeof window === "undefined") return undefined;
    return writesHeld ? new WritesHeldStorage(window.localStorage) : window.localStorage;
  } catch {
    return undefined;
  }
}

/**
 * Whether the page's storage refuses every write for the rest of the run: set when what it holds
 * could not be read at start, since a write would then replace what is stored once the disk takes
 * writes again. A page that starts takes writes.
 */
export function holdStorageWrites(held: boolean): void {
  writesHeld = held;
}
