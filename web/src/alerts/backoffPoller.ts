import { pollPace } from "./pollPace";

// Runs one poll task again and again: a base interval after a success, a doubling interval after
// consecutive failures, never two runs at once.

export interface PollScheduler {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface BackoffPollerOptions {
  baseIntervalMs: number;
  maxIntervalMs: number;
  task: () => Promise<unknown>;
  jitter?: (delay: number, failures: number) => number;
  scheduler?: PollScheduler;
  now?: () => number;
  onSuccess?: () => void;
  onError?: (error: unknown, consecutiveFailures: number) => void;
}

export interface StartOptions {
  immediate?: boolean;
}

// The page's own timers, named bare: `globalThis` is the window proxy, which a reload points at the
// next document, so that a poll still under way when the page reloads would set its next run there
// and keep polling beside the new page's poller. A bare name stays with the document that ran it.
export const pageTimers: PollScheduler = {
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

const exponentCap = 30;

export function requirePositiveInterval(value: unknown, name: string): number {
  if (typeof value !== "number" || !Number.isFinite(value) || value <= 0) {
    throw new Error(`${name} must be a positive number`);
  }
  return Math.floor(value);
}

export function computeBackoffDelay(
  failures: number,
  options: Pick<BackoffPollerOptions, "baseIntervalMs" | "maxIntervalMs" | "jitter">,
): number {
  const base = requirePositiveInterval(options.baseIntervalMs, "baseIntervalMs");
  const max = Math.max(base, requirePositiveInterval(options.maxIntervalMs, "maxIntervalMs"));
  const count = Number.isFinite(failures) ? Math.max(0, Math.floor(failures)) : 0;
  const delay = Math.min(max, base * 2 ** Math.min(Math.max(0, count - 1), exponentCap));
  const adjusted = options.jitter ? options.jitter(delay, count) : delay;
  const chosen = typeof adjusted === "number" && Number.isFinite(adjusted) ? adjusted : delay;
  return Math.min(max, Math.max(base, Math.floor(chosen)));
}

export class BackoffPoller {
  readonly options: BackoffPollerOptions;
  private readonly scheduler: PollScheduler;
  private readonly now: () => number;
  private timer: unknown = null;
  private running = false;
  private inFlight = false;
  private generation = 0;
  private consecutiveFailures = 0;
  private lastScheduledDelay: number | null = null;
  private nextDueAt: number | null = null;

  constructor(options: BackoffPollerOptions) {
    requirePositiveInterval(options.baseIntervalMs, "baseIntervalMs");
    requirePositiveInterval(options.maxIntervalMs, "maxIntervalMs");
    const pace = pollPace();
    this.options =
      pace === 1
        ? options
        : {
            ...options,
            baseIntervalMs: options.baseIntervalMs * pace,
            maxIntervalMs: options.maxIntervalMs * pace,
          };
    this.scheduler = options.scheduler ?? pageTimers;
    this.now = options.now ?? (() => Date.now());
  }

  get isRunning(): boolean {
    return this.running;
  }

  get failureCount(): number {
    return this.consecutiveFailures;
  }

  get isTaskRunning(): boolean {
    return this.inFlight;
  }

  get scheduledDelayMs(): number | null {
    return this.lastScheduledDelay;
  }

  /** When the pending run is due, or null when none is scheduled. */
  get dueAt(): number | null {
    return this.nextDueAt;
  }

  start({ immediate = true }: StartOptions = {}): void {
    if (this.running) return;
    this.running = true;
    this.schedule(immediate ? 0 : this.nextDelay());
  }

  stop(): void {
    this.running = false;
    this.generation += 1;
    this.cancelScheduledRun();
  }

  restart(options?: StartOptions): void {
    this.stop();
    this.consecutiveFailures = 0;
    this.start(options);
  }

  /** Runs at once when the scheduled run is already due (timers may have been held back). */
  wakeIfDue(time: number = this.now()): boolean {
    if (!this.running || this.inFlight || this.nextDueAt === null || time < this.nextDueAt) {
      return false;
    }
    this.runNow();
    return true;
  }

  /** Runs at once, due or not, unless a run is under way. */
  requestImmediate(): boolean {
    if (!this.running || this.inFlight) return false;
    this.runNow();
    return true;
  }

  private nextDelay(): number {
    return computeBackoffDelay(this.consecutiveFailures, this.options);
  }

  private runNow(): void {
    this.cancelScheduledRun();
    void this.run(this.generation);
  }

  private schedule(delay: number): void {
    if (!this.running) return;
    const generation = this.generation;
    this.lastScheduledDelay = delay;
    this.nextDueAt = this.now() + delay;
    this.timer = this.scheduler.setTimeout(() => {
      this.timer = null;
      this.lastScheduledDelay = null;
      this.nextDueAt = null;
      void this.run(generation);
    }, delay);
  }

  private cancelScheduledRun(): void {
    if (this.timer !== null) this.scheduler.clearTimeout(this.timer);
    this.timer = null;
    this.lastScheduledDelay = null;
    this.nextDueAt = null;
  }

  private isCurrent(generation: number): boolean {
    return this.running && generation === this.generation;
  }

  private async run(generation: number): Promise<void> {
    if (!this.isCurrent(generation)) return;
    if (this.inFlight) {
      this.schedule(this.nextDelay());
      return;
    }
    this.inFlight = true;
    let failed = false;
    let failure: unknown;
    try {
      await this.options.task();
    } catch (error) {
      failed = true;
      failure = error;
    } finally {
      this.inFlight = false;
    }
    if (!this.isCurrent(generation)) return;
    // A callback that throws neither counts as a failure of the task nor stops the polling.
    if (failed) {
      this.consecutiveFailures += 1;
      callGuarded(() => this.options.onError?.(failure, this.consecutiveFailures));
    } else {
      this.consecutiveFailures = 0;
      callGuarded(() => this.options.onSuccess?.());
    }
    if (this.isCurrent(generation)) this.schedule(this.nextDelay());
  }
}

function callGuarded(callback: () => void): void {
  try {
    callback();
  } catch {
    // Failed polls are neither shown nor logged; an error of a callback is dropped the same way.
  }
}
