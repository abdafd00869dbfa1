import {
  clearStoredAccessCode,
  getStoredAccessCode,
  hasHost,
  setStoredAccessCode,
} from "../host/bridge";
import { normalizeAccessCode } from "./settings";

/** Where the access code lives. `protectsCode` is false for a store that is no safer than the page. */
export interface AccessCodeBackend {
  readonly protectsCode: boolean;
  read(): Promise<string | null>;
  write(code: string): Promise<void>;
}

/** The platform's keyring, through the shell's secret facility. */
export const keyringBackend: AccessCodeBackend = {
  protectsCode: true,
  read: getStoredAccessCode,
  write: (code) => (code === "" ? clearStoredAccessCode() : setStoredAccessCode(code)),
};

/** Without the host the code lives in this page's memory only and is gone at the next load. */
export function memoryBackend(): AccessCodeBackend {
  let held: string | null = null;
  return {
    protectsCode: false,
    read: async () => held,
    write: async (code) => {
      held = code === "" ? null : code;
    },
  };
}

/**
 * Whether the access code in the settings is kept safely. `kept` is true once the protected store
 * holds the code last asked for (never in a browser preview, which has no such store); `failure`
 * is the host's text for the last write that failed, until a later write succeeds.
 */
export interface AccessCodeStatus {
  kept: boolean;
  failure: string | null;
}

function failureText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

/**
 * Keeps the access code in its protected store. Writes go out one after another, so the last
 * code asked for is the one that stays. Nothing is written before the stored code has been read,
 * so a code from an old record cannot overwrite a newer one in the store; a code asked for while
 * the read is under way is written once it has ended, and wins over the stored one.
 */
export class AccessCodeKeeper {
  private loaded = false;
  private askedBeforeLoad: string | undefined;
  private confirmed: string | undefined;
  private requested: string | undefined;
  private failure: string | null = null;
  private writes: Promise<void> = Promise.resolve();
  private readonly listeners = new Set<() => void>();
  private shown: AccessCodeStatus = { kept: false, failure: null };

  constructor(private readonly backend: AccessCodeBackend) {}

  /**
   * The code to use: one asked for since the load began; else the code in the store; else the
   * code of an old record, which is moved into the store.
   */
  async load(codeFromOldRecord: string): Promise<string> {
    const legacy = normalizeAccessCode(codeFromOldRecord);
    let stored: string | undefined;
    try {
      stored = normalizeAccessCode(await this.backend.read());
    } catch {
      // The store's content is unknown: keep the record's code and write only what changes later.
    }
    this.confirmed = stored;
    this.requested = stored ?? legacy;
    this.loaded = true;
    const typed = this.askedBeforeLoad;
    this.askedBeforeLoad = undefined;
    if (typed !== undefined && typed !== legacy) {
      this.keep(typed);
      await this.writes;
      return typed;
    }
    this.changed();
    if (stored === undefined || stored !== "" || legacy === "") return stored ?? legacy;
    this.keep(legacy);
    await this.writes;
    return legacy;
  }

  /** Asks the store to hold this code (the empty text clears it). */
  keep(code: string): void {
    if (!this.loaded) {
      this.askedBeforeLoad = code;
      return;
    }
    if (code === this.requested && this.failure === null) return;
    this.requested = code;
    this.changed();
    this.writes = this.writes.then(() =>
      this.backend.write(code).then(
        () => {
          if (this.requested !== code) return;
          this.confirmed = code;
          this.failure = null;
          this.changed();
        },
        (reason: unknown) => {
          if (this.requested !== code) return;
          this.failure = failureText(reason);
          this.changed();
        },
      ),
    );
  }

  /** True once a protected store is known to hold the last code asked for. */
  isSecured(): boolean {
    return (
      this.backend.protectsCode &&
      this.failure === null &&
      this.confirmed !== undefined &&
      this.confirmed === this.requested
    );
  }

  /** The same object until the status changes, so a view can compare it by identity. */
  status(): AccessCodeStatus {
    return this.shown;
  }

  /** Calls the listener after every change of `status()`; gives the function that stops it. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Settles when every write asked for so far has ended. */
  settled(): Promise<void> {
    return this.writes;
  }

  private changed(): void {
    const kept = this.isSecured();
    if (kept === this.shown.kept && this.failure === this.shown.failure) return;
    this.shown = { kept, failure: this.failure };
    for (const listener of [...this.listeners]) listener();
  }
}

let pageKeeper: AccessCodeKeeper | undefined;

/** The keeper of this page: the keyring under the host, memory otherwise. */
export function accessCodeKeeper(): AccessCodeKeeper {
  pageKeeper ??= new AccessCodeKeeper(hasHost() ? keyringBackend : memoryBackend());
  return pageKeeper;
}
