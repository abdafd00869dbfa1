import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackoffPoller, computeBackoffDelay, type BackoffPollerOptions } from "./backoffPoller";

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("computeBackoffDelay", () => {
  const snapshot = { baseIntervalMs: 60_000, maxIntervalMs: 300_000 };

  it.each([
    [0, 60_000],
    [1, 60_000],
    [2, 120_000],
    [3, 240_000],
    [4, 300_000],
    [100, 300_000],
    [2.7, 120_000],
    [-5, 60_000],
    [Number.NaN, 60_000],
    [Number.POSITIVE_INFINITY, 60_000],
  ])("after %s failures the snapshot waits %s ms", (failures, delay) => {
    expect(computeBackoffDelay(failures, snapshot)).toBe(delay);
  });

  it.each([
    [
      "community sync and reply check",
      120_000,
      600_000,
      [120_000, 120_000, 240_000, 480_000, 600_000],
    ],
    ["avatar catalogue", 300_000, 1_800_000, [300_000, 300_000, 600_000, 1_200_000, 1_800_000]],
    ["a max below the base", 5_000, 1_000, [5_000, 5_000, 5_000, 5_000, 5_000]],
    ["a fractional base", 1_500.7, 100_000, [1_500, 1_500, 3_000, 6_000, 12_000]],
  ])("%s", (_name, baseIntervalMs, maxIntervalMs, delays) => {
    expect(
      [0, 1, 2, 3, 4].map((f) => computeBackoffDelay(f, { baseIntervalMs, maxIntervalMs })),
    ).toEqual(delays);
  });

  it.each([
    ["below the base", () => 10, 60_000],
    ["above the max", () => 10_000_000, 300_000],
    ["not a number", () => Number.NaN, 120_000],
    ["a fraction", (delay: number) => delay + 0.9, 120_000],
  ])("a jitter %s is clamped or ignored", (_name, jitter, expected) => {
    expect(computeBackoffDelay(2, { ...snapshot, jitter })).toBe(expected);
  });

  it("hands the delay and the failure count to the jitter", () => {
    const jitter = vi.fn((delay: number) => delay);
    computeBackoffDelay(3.5, { ...snapshot, jitter });
    expect(jitter).toHaveBeenCalledWith(240_000, 3);
  });
});

describe("BackoffPoller", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
  });
  afterEach(() => vi.useRealTimers());

  function poller(task: () => Promise<unknown>, extra: Partial<BackoffPollerOptions> = {}) {
    return new BackoffPoller({ baseIntervalMs: 60_000, maxIntervalMs: 300_000, task, ...extra });
  }

  it.each([
    ["0", 0],
    ["-1", -1],
    ["a text", "60000"],
    ["NaN", Number.NaN],
  ])("refuses a base interval of %s", (_name, baseIntervalMs) => {
    expect(
      () =>
        new BackoffPoller({
          baseIntervalMs: baseIntervalMs as number,
          maxIntervalMs: 1,
          task: async () => 0,
        }),
    ).toThrow(/^baseIntervalMs must be a positive number$/);
  });

  it.each([
    [0.1, 6_000],
    [0.01, 600],
    [1, 60_000],
    [0, 60_000],
    [5, 60_000],
    ["0.1", 60_000],
  ])("at the pace %s that a test build may set, the first wait is %s ms", async (pace, wait) => {
    vi.stubGlobal("window", { __POMIZELL_POLL_PACE__: pace });
    const task = vi.fn(async () => 0);
    const paced = poller(task);
    vi.unstubAllGlobals();
    paced.start({ immediate: false });
    await vi.advanceTimersByTimeAsync(wait - 1);
    expect(task).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(task).toHaveBeenCalledTimes(1);
    paced.stop();
  });

  it("refuses a bad max interval by its name", () => {
    expect(
      () => new BackoffPoller({ baseIntervalMs: 1, maxIntervalMs: 0, task: async () => 0 }),
    ).toThrow("maxIntervalMs must be a positive number");
  });

  it("backs off after failures, resets after a success and holds one timer", async () => {
    let fail = true;
    const onError = vi.fn();
    const onSuccess = vi.fn();
    const task = vi.fn(async () => {
      if (fail) throw new Error("offline");
    });
    const p = poller(task, { onError, onSuccess });
    p.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(task).toHaveBeenCalledTimes(1);
    expect(p.failureCount).toBe(1);
    expect(p.scheduledDelayMs).toBe(60_000);

    const delays: (number | null)[] = [];
    for (let i = 0; i < 4; i += 1) {
      await vi.advanceTimersByTimeAsync(p.scheduledDelayMs ?? 0);
      delays.push(p.scheduledDelayMs);
      expect(vi.getTimerCount()).toBe(1);
    }
    expect(delays).toEqual([120_000, 240_000, 300_000, 300_000]);
    expect(onError).toHaveBeenLastCalledWith(new Error("offline"), 5);

    fail = false;
    await vi.advanceTimersByTimeAsync(300_000);
    expect(p.failureCount).toBe(0);
    expect(p.scheduledDelayMs).toBe(60_000);
    expect(onSuccess).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["success", false, 0, 60_000],
    ["error", true, 1, 60_000],
  ])(
    "keeps polling when the %s callback throws, and counts only the task's failures",
    async (_name, taskFails, failures, delay) => {
      const task = vi.fn(async () => {
        if (taskFails) throw new Error("offline");
      });
      const throwing = () => {
        throw new Error("callback broke");
      };
      const p = poller(task, { onSuccess: throwing, onError: throwing });
      p.start();
      await vi.advanceTimersByTimeAsync(0);
      expect(p.failureCount).toBe(failures);
      expect(p.isTaskRunning).toBe(false);
      expect(p.scheduledDelayMs).toBe(delay);
      await vi.advanceTimersByTimeAsync(delay);
      expect(task).toHaveBeenCalledTimes(2);
      expect(vi.getTimerCount()).toBe(1);
    },
  );

  it("start with immediate false waits the next delay; a second start changes nothing", async () => {
    const task = vi.fn(async () => undefined);
    const p = poller(task);
    p.start({ immediate: false });
    p.start();
    expect(p.scheduledDelayMs).toBe(60_000);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(task).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(task).toHaveBeenCalledTimes(1);
  });

  it("wakeIfDue runs only a run that is due, and the old timer never fires", async () => {
    const task = vi.fn(async () => undefined);
    const p = poller(task);
    p.start({ immediate: false });
    const dueAt = Date.now() + 60_000;
    expect(p.wakeIfDue(dueAt - 1)).toBe(false);
    expect(p.scheduledDelayMs).toBe(60_000);
    expect(task).not.toHaveBeenCalled();

    expect(p.wakeIfDue(dueAt)).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(task).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(task).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(task).toHaveBeenCalledTimes(2);
  });

  it("wakeIfDue and requestImmediate refuse while stopped or during a run", async () => {
    const run = deferred();
    const task = vi.fn(() => run.promise);
    const p = poller(task);
    expect(p.requestImmediate()).toBe(false);
    expect(p.wakeIfDue(Number.MAX_SAFE_INTEGER)).toBe(false);
    p.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(p.isTaskRunning).toBe(true);
    expect(p.requestImmediate()).toBe(false);
    expect(p.wakeIfDue(Number.MAX_SAFE_INTEGER)).toBe(false);
    expect(task).toHaveBeenCalledTimes(1);
    run.resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(p.requestImmediate()).toBe(true);
    expect(task).toHaveBeenCalledTimes(2);
  });

  it("stop during a run discards its outcome", async () => {
    const run = deferred();
    const onError = vi.fn();
    const p = poller(() => run.promise, { onError });
    p.start();
    await vi.advanceTimersByTimeAsync(0);
    p.stop();
    run.reject(new Error("late"));
    await vi.advanceTimersByTimeAsync(0);
    expect(p.failureCount).toBe(0);
    expect(onError).not.toHaveBeenCalled();
    expect(p.scheduledDelayMs).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("a timer that fires while an old run is still in flight reschedules instead of running", async () => {
    const first = deferred();
    const task = vi.fn().mockReturnValueOnce(first.promise).mockResolvedValue(undefined);
    const p = poller(task);
    p.start();
    await vi.advanceTimersByTimeAsync(0);
    p.stop();
    p.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(task).toHaveBeenCalledTimes(1);
    expect(p.scheduledDelayMs).toBe(60_000);
    first.resolve();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(task).toHaveBeenCalledTimes(2);
  });

  it("restart clears the failures and runs at once", async () => {
    const task = vi.fn(async () => {
      throw new Error("x");
    });
    const p = poller(task);
    p.start();
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(p.failureCount).toBe(2);
    p.restart();
    expect(p.failureCount).toBe(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(task).toHaveBeenCalledTimes(3);
  });

  it("uses the scheduler and clock it is given", async () => {
    const pending: { callback: () => void; ms: number }[] = [];
    const scheduler = {
      setTimeout: (callback: () => void, ms: number) => pending.push({ callback, ms }),
      clearTimeout: vi.fn(),
    };
    const p = poller(async () => undefined, { scheduler, now: () => 5 });
    p.start({ immediate: false });
    expect(pending).toEqual([{ callback: expect.any(Function), ms: 60_000 }]);
    expect(p.dueAt).toBe(60_005);
    p.stop();
    expect(scheduler.clearTimeout).toHaveBeenCalledWith(1);
  });
});
