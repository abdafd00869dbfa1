// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { motionTimer, type MotionClock } from "../motion/steppedMotion";
import { Avatar } from "./Avatar";
import { lastGoodPictures } from "./avatarPicture";
import { composeAge18Layers } from "./composeAge18";
import { defaultEquipment } from "./equipment";

// A clock that runs on by a fraction of a millisecond at every reading, as a real one does
// between two writes of the same tick; its one pending timer fires when the test says.
function runningClock() {
  const clock = {
    time: 10_000,
    pending: null as { run: () => void; at: number } | null,
    now: () => (clock.time += 0.4),
    setTimer: (run: () => void, delayMs: number) => {
      clock.pending = { run, at: clock.time + delayMs };
      return clock.pending;
    },
    clearTimer: (timer: unknown) => {
      if (clock.pending === timer) clock.pending = null;
    },
    fire() {
      const pending = clock.pending!;
      clock.pending = null;
      clock.time = pending.at;
      pending.run();
    },
  };
  return clock satisfies MotionClock;
}

afterEach(() => {
  cleanup();
  lastGoodPictures.clear();
  motionTimer.useClock({
    now: () => performance.now(),
    setTimer: (run, delayMs) => setTimeout(run, delayMs),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  });
});

describe("the mascot's blink", () => {
  it("switches open and closed eyes in one write, so no step shows neither", () => {
    lastGoodPictures.set("18", {
      age: "18",
      layers: composeAge18Layers(defaultEquipment),
      overlay: {},
      closedEyesSrc: "https://orilune.example/close_eyes.png",
      shouldBlink: true,
      dataExpression: "idle",
    });
    const clock = runningClock();
    motionTimer.useClock(clock);
    const { container } = render(
      <Avatar equipped={defaultEquipment} assets={[]} palettes={[]} age14Assets={[]} age="18" />,
    );
    const canvas = container.querySelector<HTMLElement>(".avatar-canvas")!;
    const eyes = container.querySelectorAll<HTMLElement>(".avatar-eyes, .blink-eyes");
    expect(eyes).toHaveLength(2);

    const seen: string[] = [];
    const end = clock.time + 2 * 5_600;
    while (clock.time < end) {
      const open = canvas.style.getPropertyValue("--open-eyes-opacity");
      const closed = canvas.style.getPropertyValue("--closed-eyes-opacity");
      expect(Number(open) + Number(closed)).toBe(1);
      for (const layer of eyes) expect(layer.style.opacity).toBe("");
      if (seen.at(-1) !== closed) seen.push(closed);
      act(() => clock.fire());
    }
    expect(seen).toEqual(["0", "1", "0", "1", "0"]);
  });
});
