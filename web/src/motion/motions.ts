import type { StepStyle, SteppedMotion } from "./steppedMotion";

// The stepped animations of the widget, frame by frame. A CSS `steps(n)` between two keyframes
// shows n values: the first keyframe's, then the values 1/n, 2/n, … of the way to the next one
// (never the next one itself, which opens the following interval). An empty value is the
// stylesheet's own, as an animation shows it where a keyframe names no value. Values between two
// colours are the ones a browser computes: each channel to the nearest of 256 levels.

/** Frames of equal length, one per style, over `period` milliseconds. */
function evenly(period: number, styles: StepStyle[]): SteppedMotion {
  return {
    period,
    frames: styles.map((style, index) => ({ at: (period * index) / styles.length, style })),
  };
}

/** Up 8 px and opacity 0.45 at the midpoint: 2.7 s, 4 steps each way. */
export const floaty = evenly(
  2_700,
  [0, 1, 2, 3, 4, 3, 2, 1].map((step) => ({
    transform: `translateY(${-2 * step}px)`,
    opacity: String(Number((1 - 0.1375 * step).toFixed(4))),
  })),
);

/** Offset of the second spark: started 0.8 s ahead. */
export const secondSparkAhead = 800;

function twinkleOf(period: number, opacity: string, transform: string): SteppedMotion {
  return evenly(period, [
    { [opacity]: "", [transform]: "" },
    { [opacity]: "0.625", [transform]: "scale(0.85)" },
    { [opacity]: "0.25", [transform]: "scale(0.7)" },
    { [opacity]: "0.625", [transform]: "scale(0.85)" },
  ]);
}

/** Opacity 0.25 and scale 0.7 at the midpoint: the bubble's spark, 1.2 s, 2 steps each way. */
export const twinkle = twinkleOf(1_200, "opacity", "transform");

/** The same twinkle on the player's loading dot (a pseudo-element: custom properties), 1 s. */
export const loadingTwinkle = twinkleOf(1_000, "--loading-dot-opacity", "--loading-dot-transform");

/** The reply button: up 4 px at the midpoint, 1.2 s, 2 steps each way. */
export const messageHop = evenly(
  1_200,
  [0, -2, -4, -2].map((y) => ({ transform: `translateY(${y}px)` })),
);

/** The reply button: a brighter, wider glow at the midpoint, 1 s, 2 steps each way. */
export const messageNeon = evenly(1_000, [
  { filter: "brightness(1)", "box-shadow": "" },
  {
    filter: "brightness(1.08)",
    "box-shadow":
      "0 0 7px #ff4da8, 0 0 15px rgba(255, 79, 170, 0.92), 3px 3px 0 #7e4b80, inset 0 0 0 2px rgb(255, 218, 237)",
  },
  {
    filter: "brightness(1.16)",
    "box-shadow": "0 0 9px #ff4da8, 0 0 18px #ff4faaf5, 3px 3px 0 #7e4b80, inset 0 0 0 2px #fff0f8",
  },
  {
    filter: "brightness(1.08)",
    "box-shadow":
      "0 0 7px #ff4da8, 0 0 15px rgba(255, 79, 170, 0.92), 3px 3px 0 #7e4b80, inset 0 0 0 2px rgb(255, 218, 237)",
  },
]);

const fullGlow =
  "0 0 9px #ff5eae, 0 0 18px #ff5baed1, 5px 5px 0 #912c6357, inset 0 -6px 0 #ffabd342";
const glowThird = {
  filter: "brightness(1.02333)",
  "box-shadow":
    "0 0 7px rgb(255, 109, 184), 0 0 14.6667px rgba(255, 91, 174, 0.753), 5px 5px 0 #912c6357, inset 0 -6px 0 #ffabd342",
};
const glowTwoThirds = {
  filter: "brightness(1.04667)",
  "box-shadow":
    "0 0 8px rgb(255, 102, 179), 0 0 16.3333px rgba(255, 91, 174, 0.79), 5px 5px 0 #912c6357, inset 0 -6px 0 #ffabd342",
};

/** Service bubbles: a brighter, wider glow at the midpoint, 1.35 s, 3 steps each way. */
export const alertBorderGlow = evenly(1_350, [
  // Between no filter and a brightness the animation shows the neutral brightness, not none.
  { filter: "brightness(1)", "box-shadow": "" },
  glowThird,
  glowTwoThirds,
  {
    filter: "brightness(1.07)",
    "box-shadow":
      "0 0 9px #ff5eae, 0 0 18px #ff5baed1, 5px 5px 0 #912c6357, inset 0 -6px 0 #ffabd342",
  },
  glowTwoThirds,
  glowThird,
]);

/**
 * The same glow on the live bubble. Its own shadows (one outer, one inset) do not pair with the
 * glow's, so its shadow switches halfway through each step run, as the animation shows it.
 */
export const liveBorderGlow = evenly(1_350, [
  { filter: "brightness(1)", "box-shadow": "" },
  { filter: "brightness(1.02333)", "box-shadow": "" },
  { filter: "brightness(1.04667)", "box-shadow": fullGlow },
  { filter: "brightness(1.07)", "box-shadow": fullGlow },
  { filter: "brightness(1.04667)", "box-shadow": fullGlow },
  { filter: "brightness(1.02333)", "box-shadow": "" },
]);

/** The live dot: opacity 0.35 and scale 0.8 at the midpoint, 1 s, 2 steps each way. */
export const livePulse = evenly(1_000, [
  { opacity: "", transform: "" },
  { opacity: "0.675", transform: "scale(0.9)" },
  { opacity: "0.35", transform: "scale(0.8)" },
  { opacity: "0.675", transform: "scale(0.9)" },
]);

/**
 * The scenes' light dots (a pseudo-element: a custom property): opacity 0.3 to 1 in 2 steps over
 * 1.45 s, back and forth; the end value only opens the way back, so 0.3 and 0.65 are shown.
 */
export const backgroundSparkle = evenly(
  2_900,
  ["0.3", "0.65", "0.65", "0.3"].map((opacity) => ({ "--scene-sparkle-opacity": opacity })),
);

/** The subway's passing windows (a pseudo-element): 156 px to the left in 6 steps over 1.8 s. */
export const subwayWindowRush = evenly(
  1_800,
  [0, 1, 2, 3, 4, 5].map((step) => ({ "--subway-window-shift": `${-26 * step}px` })),
);

/**
 * The blink: 112 ms closed from 2.576 s into every 5.6 s, switched without a fade. One motion on
 * the avatar's canvas carries both eye layers' opacities, so open and closed change in one write
 * and no frame shows neither.
 */
export const eyesBlink: SteppedMotion = {
  period: 5_600,
  frames: [
    { at: 0, style: { "--open-eyes-opacity": "1", "--closed-eyes-opacity": "0" } },
    { at: 2_576, style: { "--open-eyes-opacity": "0", "--closed-eyes-opacity": "1" } },
    { at: 2_688, style: { "--open-eyes-opacity": "1", "--closed-eyes-opacity": "0" } },
  ],
};

/** The record of the player: one full turn in 12 steps over 2.5 s. */
export const spin = evenly(
  2_500,
  Array.from({ length: 12 }, (_, step) => ({
    transform: step === 0 ? "" : `rotate(${30 * step}deg)`,
  })),
);
