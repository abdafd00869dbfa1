import {
  clearStoredAccessCode,
  getStoredAccessCode,
  hasHost,
  setStoredAccessCode,
} from "../host/bridge";
import { normalizeAccessCode } from "./settings";

/** Where the access code lives: a store the platform protects for the user. */
export interface AccessCodeBackend {
  read(): Promise<string | null>;
  write(code: string): Promise<void>;
}

/** The platform's keyring, through the shell's secret facility. */
export const keyringBackend: AccessCodeBackend = {
  read: getStoredAccessCode,
  write: (code) => (code === "" ? clearStoredAccessCode() : setStoredAccessCode(code)),
};

/** Without the host the code lives in this page's memory only and is gone at the next load. */
export function memoryBackend(): AccessCodeBackend {
  let held: string | null = null;
  return {
    read: async () => held,
    write: async (code) => {
      held = code === "" ? null : code;
    },
  };
}

/**
 * Keeps the access code in its protected store. Writes go out one after another, so the last
 * code asked for is the one that stays. Nothing is written before the stored code has been read,
 * so a code from an old record cannot overwrite a newer one in the store.
 */
export class AccessCodeKeeper {
  private loaded = false;
  private confirmed: string | undefined;
  private requested: string | undefined;
  private lastWriteFailed = false;
  private writes: Promise<void> = Promise.resolve();

  constructor(private readonly backend: AccessCodeBackend) {}

  /** The code in the store; else the code of an old record, which is moved into the store. */
  async load(codeFromOldRecord: string): Promise<string> {
    const legacy = normalizeAccessCode(codeFromOldRecord);
    let stored: string;
    try {
      stored = normalizeAccessCode(await this.backend.read());
    } catch {
      // The store's content is unknown: keep the record's code and write only what changes later.
      this.requested = legacy;
      this.loaded = true;
      return legacy;
    }
    this.confirmed = stored;
    this.requested = stored;
    this.loaded = true;
    if (stored !== "" || legacy === "") return stored;
    this.keep(legacy);
    await this.writes;
    return legacy;
  }

  /** Asks the store to hold this code (the empty text clears it). */
  keep(code: string): void {
    if (!this.loaded || (code === this.requested && !this.lastWriteFailed)) return;
    this.requested = code;
    this.writes = this.writes.then(() =>
      this.backend.write(code).then(
        () => {
          if (this.requested !== code) return;
          this.confirmed = code;
          this.lastWriteFailed = false;
        },
        () => {
          if (this.requested === code) this.lastWriteFailed = true;
        },
      ),
    );
  }

  /** True once the store is known to hold the last code asked for. */
  isSecured(): boolean {
    return (
      !this.lastWriteFailed && this.confirmed !== undefined && this.confirmed === this.requested
    );
  }

  /** Settles when every write asked for so far has ended. */
  settled(): Promise<void> {
    return this.writes;
  }
}

let pageKeeper: AccessCodeKeeper | undefined;

/** The keeper of this page: the keyring under the host, memory otherwise. */
export function accessCodeKeeper(): AccessCodeKeeper {
  pageKeeper ??= new AccessCodeKeeper(hasHost() ? keyringBackend : memoryBackend());
  return pageKeeper;
}
