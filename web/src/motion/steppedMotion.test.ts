// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { floaty, eyesBlink, twinkle } from "./motions";
import { frameAt, MotionTimer, untilNextFrame, type MotionClock } from "./steppedMotion";

describe("the frame of a stepped motion", () => {
  it.each([
    ["its start", floaty, 0, 0, 337.5],
    ["inside the first step", floaty, 200, 0, 137.5],
    ["on a boundary: the next step", floaty, 337.5, 1, 337.5],
    ["the last step", floaty, 2_600, 7, 100],
    ["the next period", floaty, 2_700 + 700, 2, 312.5],
    ["ahead of its start (a negative delay)", floaty, -100, 7, 100],
    ["frames of unequal length: the closed eyes", eyesBlink, 2_600, 1, 88],
    ["after the closed eyes", eyesBlink, 2_688, 2, 2_912],
  ])("at %s", (_name, motion, elapsed, frame, wait) => {
    expect(frameAt(motion, elapsed)).toBe(frame);
    expect(untilNextFrame(motion, elapsed)).toBeCloseTo(wait, 6);
  });
});

// A clock that moves only when the test says, with the one pending timer in view.
function manualClock() {
  const clock = {
    time: 1_000,
    pending: null as { run: () => void; at: number } | null,
    set: 0,
    now: () => clock.time,
    setTimer: (run: () => void, delayMs: number) => {
      clock.set += 1;
      clock.pending = { run, at: clock.time + delayMs };
      return clock.pending;
    },
    clearTimer: (timer: unknown) => {
      if (clock.pending === timer) clock.pending = null;
    },
    /** Moves to the pending timer's time and runs it. */
    fire() {
      const pending = clock.pending;
      if (!pending) throw new Error("no timer");
      clock.pending = null;
      clock.time = pending.at;
      pending.run();
    },
  };
  return clock satisfies MotionClock;
}

const styleOf = (element: HTMLElement) => element.getAttribute("style") ?? "";

describe("the page timer", () => {
  it("writes each step at its boundary with one timer for every motion", () => {
    const clock = manualClock();
    const timer = new MotionTimer(clock);
    const spark = document.createElement("span");
    const star = document.createElement("span");
    timer.start(spark, floaty);
    timer.start(star, twinkle);
    expect(styleOf(spark)).toBe("transform: translateY(0px); opacity: 1;");
    // The twinkle's first step is the stylesheet's own.
    expect(styleOf(star)).toBe("");
    expect(clock.pending?.at).toBe(1_300);

    clock.fire();
    expect(styleOf(star)).toBe("opacity: 0.625; transform: scale(0.85);");
    expect(styleOf(spark)).toBe("transform: translateY(0px); opacity: 1;");
    expect(clock.pending?.at).toBe(1_338);
    clock.fire();
    expect(styleOf(spark)).toBe("transform: translateY(-2px); opacity: 0.8625;");
  });

  it("sleeps while the page is hidden and comes back where each phase has got to", () => {
    const clock = manualClock();
    const timer = new MotionTimer(clock);
    const spark = document.createElement("span");
    timer.start(spark, floaty);
    timer.setHidden(true);
    expect(clock.pending).toBeNull();
    clock.time += 22 * 2_700 + 1_400;
    timer.setHidden(false);
    expect(styleOf(spark)).toBe("transform: translateY(-8px); opacity: 0.45;");
    expect(clock.pending?.at).toBe(clock.time + 288);
  });

  it("stands every element at its stylesheet with reduced motion, and runs none", () => {
    const clock = manualClock();
    const timer = new MotionTimer(clock);
    const spark = document.createElement("span");
    spark.style.color = "pink";
    timer.start(spark, floaty);
    timer.setReduced(true);
    expect(styleOf(spark)).toBe("color: pink;");
    expect(clock.pending).toBeNull();
    timer.start(document.createElement("span"), twinkle);
    expect(clock.pending).toBeNull();
    timer.setReduced(false);
    expect(styleOf(spark)).toBe("color: pink; transform: translateY(0px); opacity: 1;");
  });

  it("takes its values off a stopped element and stops waking when none is left", () => {
    const clock = manualClock();
    const timer = new MotionTimer(clock);
    const spark = document.createElement("span");
    const stop = timer.start(spark, floaty);
    stop();
    expect(styleOf(spark)).toBe("");
    expect(clock.pending).toBeNull();
    expect(timer.running).toBe(0);
  });

  it("finds a step not yet due when a timer fires early, and waits for it", () => {
    const clock = manualClock();
    const timer = new MotionTimer(clock);
    const spark = document.createElement("span");
    timer.start(spark, floaty);
    clock.time += 300;
    timer.tick();
    expect(styleOf(spark)).toBe("transform: translateY(0px); opacity: 1;");
    expect(clock.pending?.at).toBe(clock.time + 38);
  });
});
