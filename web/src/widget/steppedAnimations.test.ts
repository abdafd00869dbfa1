import { describe, expect, it } from "vitest";
import { nextBoundary, stepBoundaries } from "./steppedAnimations";

describe("stepped animations moved on by hand", () => {
  it.each([
    ["two steps over the whole", [{ offset: 0, easing: "steps(2)" }, { offset: 1 }], [0, 0.5, 1]],
    [
      "steps in each half, mirrored",
      [{ offset: 0, easing: "steps(2, end)" }, { offset: 0.46, easing: "steps(1)" }, { offset: 1 }],
      [0, 0.23, 0.46, 0.54, 0.77, 1],
    ],
    ["a smooth part", [{ offset: 0, easing: "linear" }, { offset: 1 }], null],
    ["a single frame", [{ offset: 0, easing: "steps(2)" }], null],
  ])("finds the boundaries of %s", (_name, keyframes, boundaries) => {
    const found = stepBoundaries(keyframes);
    if (boundaries === null) expect(found).toBeNull();
    else expect(found?.map((b) => Number(b.toFixed(6)))).toEqual(boundaries);
  });

  const floaty = {
    boundaries: [0, 0.25, 0.5, 0.75, 1],
    duration: 2_000,
    delay: 0,
    iterations: Infinity,
  };

  it.each([
    ["before the delay", { ...floaty, delay: 300 }, 100, 300],
    ["within an iteration", floaty, 600, 1_000],
    ["on a boundary, the next one", floaty, 1_000, 1_500],
    ["across iterations", floaty, 1_900, 2_000],
    ["a negative delay", { ...floaty, delay: -800 }, 0, 200],
    ["after the last iteration", { ...floaty, iterations: 1 }, 2_100, null],
  ])("schedules the next step %s", (_name, timing, local, next) => {
    expect(nextBoundary(local, timing)).toBe(next);
  });
});
