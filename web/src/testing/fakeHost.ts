import type { PomizellIpc } from "../host/ipc";

export interface HostCall {
  command: string;
  args: Record<string, unknown> | undefined;
}

type Answer = (args: Record<string, unknown> | undefined) => unknown;

export interface FakeHost {
  calls: HostCall[];
  /** Answers a command; a thrown string becomes the call's rejection. */
  answer(command: string, answer: Answer): void;
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  remove(): void;
}

/**
 * Installs a stand-in for the shell's page global; commands without an answer resolve to null,
 * except the web storage check, which answers that the disk takes writes until told otherwise.
 */
export function installFakeHost(windowLabel = "main"): FakeHost {
  const calls: HostCall[] = [];
  const answers = new Map<string, Answer>([["check_web_storage", () => ({ state: "ok" })]]);
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const ipc: PomizellIpc = {
    windowLabel,
    async invoke(command, args) {
      calls.push({ command, args });
      const answer = answers.get(command);
      return answer ? answer(args) : null;
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  };
  window.__POMIZELL_IPC__ = Object.freeze(ipc);
  return {
    calls,
    answer: (command, answer) => answers.set(command, answer),
    emit: (event, payload) => listeners.get(event)?.forEach((handler) => handler(payload)),
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    remove: () => {
      delete window.__POMIZELL_IPC__;
    },
  };
}

/** Makes the page's user agent name a platform for the rest of the test. */
export function useUserAgent(userAgent: string): void {
  Object.defineProperty(window.navigator, "userAgent", { value: userAgent, configurable: true });
}

export const windowsUserAgent =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0";
export const linuxUserAgent =
  "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";

/** A web storage in memory that can be told to refuse writes. */
export class MemoryStorage implements Storage {
  private readonly values = new Map<string, string>();
  refuseWrites = false;

  get length(): number {
    return this.values.size;
  }
  clear(): void {
    this.values.clear();
  }
  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }
  key(index: number): string | null {
    return [...this.values.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.values.delete(key);
  }
  setItem(key: string, value: string): void {
    if (this.refuseWrites) throw new Error("QuotaExceededError");
    this.values.set(key, value);
  }
}
