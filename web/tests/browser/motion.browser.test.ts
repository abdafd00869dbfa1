// The widget's stepped motions in Chromium: at frozen instants, what the page timer shows is, to
// the pixel, what the CSS animations of their definition show when paused at the same instants
// (referenceAnimations.css), and no animation is left running on the page.
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { BubbleMessage } from "../../src/bubble/bubbleMessage";
import { defaultEquipment } from "../../src/avatar/equipment";
import {
  alertBorderGlow,
  backgroundSparkle,
  eyesBlink,
  floaty,
  liveBorderGlow,
  livePulse,
  messageHop,
  messageNeon,
  secondSparkAhead,
  subwayWindowRush,
  twinkle,
} from "../../src/motion/motions";
import type { SteppedMotion } from "../../src/motion/steppedMotion";
import type { BrowserSession } from "./support/browserSession";
import type { MotionState } from "./support/motionStage";
import type { RunningServer } from "./support/servers";
import { artifacts, startStageSession, type StageSession } from "./support/stageSession";

const reference = readFile(new URL("./support/referenceAnimations.css", import.meta.url), "utf8");

let stage: StageSession;
let session: BrowserSession;
let sources: RunningServer;

beforeAll(async () => {
  stage = await startStageSession();
  ({ session, sources } = stage);
});

afterAll(async () => {
  await stage?.close();
});

/** The middle of every frame of each motion (ahead by its offset), off any boundary. */
function instantsOf(motions: [SteppedMotion, number][]): number[] {
  const instants = new Set<number>();
  for (const [motion, ahead] of motions) {
    motion.frames.forEach((frame, index) => {
      const end = motion.frames[index + 1]?.at ?? motion.period;
      const middle = (frame.at + end) / 2 - ahead;
      instants.add(((middle % motion.period) + motion.period) % motion.period);
    });
  }
  // A fraction of a millisecond keeps an instant off the boundaries of the other motions.
  return [...instants].sort((a, b) => a - b).map((instant) => instant + 0.37);
}

const sparks: [SteppedMotion, number][] = [
  [floaty, 0],
  [floaty, secondSparkAhead],
];

const alertBubble: BubbleMessage = {
  id: "room-1",
  text: "포미 대시 새 게임방이 열렸어!",
  tone: "pink",
  variant: "service",
  url: "https://orilune.example/games/pomi-dash",
  cta: "눌러서 입장 →",
};
const liveBubble: BubbleMessage = {
  id: "live",
  text: "LIVE ON",
  tone: "pink",
  variant: "live",
  url: "https://video.example/live",
};

const scenes: [string, MotionState, [SteppedMotion, number][]][] = [
  [
    "a room alert over the festival, the reply button and a blinking mascot",
    {
      backgroundId: "matsuri",
      message: alertBubble,
      reply: true,
      avatar: { equipped: defaultEquipment, assets: [], palettes: [], age14Assets: [], age: "18" },
    },
    [
      ...sparks,
      [twinkle, 0],
      [alertBorderGlow, 0],
      [messageHop, 0],
      [messageNeon, 0],
      [backgroundSparkle, 0],
      [eyesBlink, 0],
    ],
  ],
  [
    "the live bubble over the subway",
    { backgroundId: "subway", message: liveBubble, reply: false },
    [...sparks, [livePulse, 0], [liveBorderGlow, 0], [subwayWindowRush, 0]],
  ],
];

/**
 * Runs in a page with the reference animations: each one paused at every instant, its values
 * read. Answers, per instant, the rules that show those values as plain styles, the elements
 * named by their place in the document.
 */
function referenceValues({ css, times }: { css: string; times: number[] }): string[] {
  const style = document.createElement("style");
  style.textContent = css;
  document.head.append(style);
  const path = (element: Element): string => {
    const parent = element.parentElement;
    if (!parent) return ":root";
    return `${path(parent)} > :nth-child(${[...parent.children].indexOf(element) + 1})`;
  };
  const animations = document.getAnimations();
  for (const animation of animations) animation.pause();
  return times.map((time) =>
    animations
      .map((animation) => {
        animation.currentTime = time;
        const effect = animation.effect as KeyframeEffect;
        const properties = new Set(
          effect
            .getKeyframes()
            .flatMap((frame) => Object.keys(frame))
            .filter((key) => !["offset", "computedOffset", "easing", "composite"].includes(key))
            .map((key) => key.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`)),
        );
        const computed = getComputedStyle(effect.target!, effect.pseudoElement);
        const values = [...properties].map(
          (name) => `${name}: ${computed.getPropertyValue(name)} !important;`,
        );
        return `${path(effect.target!)}${effect.pseudoElement ?? ""} { ${values.join(" ")} }`;
      })
      .join("\n"),
  );
}

/** Runs in the page: shows `rules` (and the layout without containment) as its only extra style. */
function showStatically(rules: string): void {
  let style = document.querySelector<HTMLStyleElement>("style[data-reference]");
  if (!style) {
    style = document.createElement("style");
    style.dataset.reference = "";
    document.head.append(style);
  }
  // The reference is also the layout without the containment of the spark boxes and bubble row.
  style.textContent = `${rules}\n.spark-box, .bubble-space { contain: none !important; }`;
}

async function openStage(state: MotionState): Promise<Page> {
  const page = await session.context.newPage();
  await page.setViewportSize({ width: 430, height: 690 });
  await page.goto(`${sources.url}/tests/browser/support/motion-stage.html`);
  await page.waitForFunction(() => "__motion" in window);
  await page.evaluate((state) => {
    (window as unknown as { __motion: { show(state: unknown): void } }).__motion.show(state);
  }, state);
  if (state.avatar) await page.waitForSelector('.avatar[data-ready="true"][data-blink="true"]');
  await page.evaluate(() => document.fonts.ready.then(() => true));
  return page;
}

async function painted(page: Page): Promise<Buffer> {
  await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
  );
  return page.screenshot();
}

describe("the stepped motions", () => {
  it.each(scenes)(
    "look as their animations do at every step: %s",
    async (name, state, motions) => {
      const instants = instantsOf(motions);
      // Each side on a page of its own, so that neither inherits what the other drew.
      const page = await openStage(state);
      const stepped: Buffer[] = [];
      for (const instant of instants) {
        await page.evaluate((time) => {
          (window as unknown as { __motion: { at(time: number): void } }).__motion.at(time);
        }, instant);
        stepped.push(await painted(page));
      }
      expect(await page.evaluate(() => document.getAnimations().length)).toBe(0);
      await page.close();

      // The values of the animations come from one page, and are drawn on another that never had
      // an animation: Chromium keeps a compositing layer for an element that had one.
      const animatedPage = await openStage(state);
      await animatedPage.evaluate(() => {
        (window as unknown as { __motion: { hold(held: boolean): void } }).__motion.hold(true);
      });
      const rules = await animatedPage.evaluate(referenceValues, {
        css: await reference,
        times: instants,
      });
      expect(rules[0]!.split("\n").length).toBeGreaterThanOrEqual(motions.length);
      await animatedPage.close();

      const staticPage = await openStage(state);
      await staticPage.evaluate(() => {
        (window as unknown as { __motion: { hold(held: boolean): void } }).__motion.hold(true);
      });
      const mismatched: number[] = [];
      for (const [index, instant] of instants.entries()) {
        await staticPage.evaluate(showStatically, rules[index]!);
        const expected = await painted(staticPage);
        if (!expected.equals(stepped[index]!)) {
          mismatched.push(instant);
          const file = `motion-${state.backgroundId}-${instant.toFixed(2)}`;
          await writeFile(join(artifacts, `${file}-expected.png`), expected);
          await writeFile(join(artifacts, `${file}-stepped.png`), stepped[index]!);
        }
      }
      await staticPage.close();
      expect(mismatched, `instants (ms) that differ in ${name}`).toEqual([]);
    },
    120_000,
  );
});
