// The mascot, the scene and the bubble in Chromium, against the fake game server and its
// generated art.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Age14Asset, AvatarPalette } from "../../src/avatar/catalogue";
import { composeAge18Layers } from "../../src/avatar/composeAge18";
import { defaultEquipment, type Equipment } from "../../src/avatar/equipment";
import type { StageState } from "./support/avatarStage";
import type { BrowserSession } from "./support/browserSession";
import type { GameServer } from "./support/gameServer";
import { serveBuiltPage, type RunningServer } from "./support/servers";
import {
  artifacts,
  serverOrigin as origin,
  startStageSession,
  type StageSession,
} from "./support/stageSession";

const require = createRequire(import.meta.url);
const axeSource = readFile(require.resolve("axe-core/axe.min.js"), "utf8");

let stage: StageSession;
let session: BrowserSession;
let sources: RunningServer;
let server: GameServer;
let page: Page;

beforeAll(async () => {
  stage = await startStageSession();
  ({ session, sources, server } = stage);
});

afterAll(async () => {
  await stage?.close();
});

beforeEach(async () => {
  await server.reset();
  await page?.close();
  // A fresh page each time: the decoded images and last good pictures live as long as the page.
  page = await session.context.newPage();
  await page.setViewportSize({ width: 360, height: 640 });
  await page.goto(`${sources.url}/tests/browser/support/avatar-stage.html`);
  await page.waitForFunction(() => "__stage" in window);
});

const catalogue = { assets: [], palettes: [] as AvatarPalette[], age14Assets: [] as Age14Asset[] };

function avatarState(
  change: Partial<NonNullable<StageState["avatar"]>> = {},
): StageState["avatar"] {
  return { equipped: defaultEquipment, ...catalogue, age: "18", ...change };
}

async function show(state: StageState): Promise<void> {
  await page.evaluate((state) => {
    (window as unknown as { __stage: { show(state: unknown): void } }).__stage.show(state);
  }, state);
}

async function shownLayers(): Promise<string[]> {
  return page.$$eval(".avatar-canvas img.avatar-layer:not(.blink-eyes)", (images) =>
    images.map((image) => (image as HTMLImageElement).src),
  );
}

const ready = () => page.waitForSelector('.avatar[data-ready="true"]');
const requestsFor = async (path: string) =>
  (await server.log()).filter((entry) => entry.path === path);

describe("the mascot against the fake server", () => {
  it("draws the default look's images in order once they have all loaded", async () => {
    await show({ avatar: avatarState() });
    await ready();
    const expected = composeAge18Layers(defaultEquipment).map((layer) => layer.src);
    expect(await shownLayers()).toEqual(expected);
    const loaded = await page.$$eval(".avatar-layer", (images) =>
      images.map((image) => (image as HTMLImageElement).naturalWidth),
    );
    expect(loaded.every((width) => width > 0)).toBe(true);
    const asked = (await server.log()).map((entry) => entry.path);
    for (const src of expected) expect(asked).toContain(new URL(src).pathname);
    await page.screenshot({ path: join(artifacts, "avatar-age18.png") });
  });

  it("blinks only with its closed-eyes image in hand", async () => {
    await show({ avatar: avatarState() });
    await ready();
    expect(await page.getAttribute(".avatar", "data-blink")).toBe("true");
    expect(await page.$$(".blink-eyes")).toHaveLength(1);

    await page.close();
    page = await session.context.newPage();
    await server.addRoutes([
      { path: "/pomizell/avatar-v2/age18/expressions/close_eyes.png", status: 404, body: "" },
    ]);
    await page.goto(`${sources.url}/tests/browser/support/avatar-stage.html`);
    await page.waitForFunction(() => "__stage" in window);
    await show({ avatar: avatarState() });
    await ready();
    expect(await page.getAttribute(".avatar", "data-expression")).toBe("idle");
    expect(await page.getAttribute(".avatar", "data-blink")).toBe("false");
    expect(await page.$$(".blink-eyes")).toHaveLength(0);
    const eyesAnimation = await page.$eval(
      ".avatar-eyes",
      (eyes) => getComputedStyle(eyes).animationName,
    );
    expect(eyesAnimation).toBe("none");
  });

  it("asks for a base skin that answers 500 exactly three times, 1.5 s apart, and stays hidden", async () => {
    const skin = "/pomizell/avatar-v2/age18/base_skin.png";
    await server.addRoutes([{ path: skin, status: 500, body: "" }]);
    await show({ avatar: avatarState() });
    await expect.poll(async () => (await requestsFor(skin)).length, { timeout: 8000 }).toBe(3);
    await page.waitForTimeout(2500);
    const times = (await requestsFor(skin)).map((entry) => entry.time);
    expect(times).toHaveLength(3);
    for (const gap of [times[1]! - times[0]!, times[2]! - times[1]!]) {
      expect(gap).toBeGreaterThanOrEqual(1450);
      expect(gap).toBeLessThan(2500);
    }
    expect(await page.getAttribute(".avatar", "data-ready")).toBe("false");
    expect(
      await page.$eval(".avatar-canvas", (canvas) => getComputedStyle(canvas).visibility),
    ).toBe("hidden");
  });

  it("replaces a failing palette image by its fallback while the old picture stays", async () => {
    await show({ avatar: avatarState() });
    await ready();
    const before = await shownLayers();
    await server.addRoutes([
      { path: "/api/pomizell/avatar-palettes/file", status: 500, delayMs: 700, body: "" },
    ]);
    const mint: AvatarPalette = {
      id: "mint",
      kind: "hair",
      name: "민트",
      publishedAt: 0,
      revision: "3",
      files: { "long-wave": { hairBack: true, hairFront: true } },
    };
    const equipped: Equipment = { ...defaultEquipment, hairColor: "mint" };
    await show({ avatar: avatarState({ equipped, palettes: [mint] }) });
    await page.waitForTimeout(300);
    expect(await shownLayers()).toEqual(before);
    expect(await page.getAttribute(".avatar", "data-ready")).toBe("true");

    const hair = `${origin}/pomizell/avatar-v2/age18/hair/long-wave/peach-coral`;
    await expect
      .poll(async () => (await shownLayers()).filter((src) => src.includes("/hair/")), {
        timeout: 5000,
      })
      .toEqual([`${hair}/hair_back.png`, `${hair}/hair_front.png`]);
    const palette = await requestsFor("/api/pomizell/avatar-palettes/file");
    expect(
      palette.map((entry) => new URLSearchParams(entry.query ?? "").get("slot")).sort(),
    ).toEqual(["hairBack", "hairFront"]);
    await page.screenshot({ path: join(artifacts, "avatar-palette-fallback.png") });
  });

  it("does not preload again an image that failed", async () => {
    const smile = "/pomizell/avatar-v2/age18/expressions/smile.png";
    await server.addRoutes([{ path: smile, status: 404, body: "" }]);
    await show({ avatar: avatarState() });
    await ready();
    await expect.poll(async () => (await requestsFor(smile)).length).toBe(1);
    await show({ avatar: avatarState({ equipped: { ...defaultEquipment, outfit: "maid" } }) });
    await page.waitForSelector('.avatar-outfitBody[src*="/maid/"]');
    await page.waitForTimeout(500);
    expect(await requestsFor(smile)).toHaveLength(1);
  });

  it("shows the sad face: sad eyes, the lens colour through the mask, the mouth on top", async () => {
    await show({ avatar: avatarState({ expression: "sad" }) });
    await ready();
    expect(await page.getAttribute(".avatar", "data-expression")).toBe("sad");
    expect(await page.$eval(".avatar-eyes", (eyes) => getComputedStyle(eyes).opacity)).toBe("0");
    const face = await page.$$eval(".avatar-canvas > *", (elements) =>
      elements.map((element) => element.className.replace("avatar-layer ", "")),
    );
    expect(face).toEqual([
      "avatar-hairBack",
      "avatar-baseSkin",
      "avatar-eyes is-hidden-eyes",
      "expression-eyes",
      "expression-sad-lens",
      "avatar-blush",
      "avatar-hairFront",
      "avatar-outfitBody",
      "expression-mouth",
    ]);
    expect(await page.$eval(".expression-mouth", (mouth) => getComputedStyle(mouth).zIndex)).toBe(
      "40",
    );
    await page.screenshot({ path: join(artifacts, "avatar-age18-sad.png") });
  });

  it("draws the young look from the age-14 pieces", async () => {
    const runtime = await server.send("GET", "/api/pomizell/avatar-age14-runtime");
    const { assets } = JSON.parse(runtime.body.toString("utf8")) as { assets: Age14Asset[] };
    await show({ avatar: avatarState({ age: "14", age14Assets: assets }) });
    await ready();
    const layers = await page.$$eval(".avatar-canvas img.avatar-layer:not(.blink-eyes)", (images) =>
      images.map((image) => image.className.replace("avatar-layer avatar-", "")),
    );
    expect(layers).toEqual(["hairBack", "baseSkin", "eyes", "blush", "hairFront", "outfitBody"]);
    expect(await page.getAttribute(".avatar", "data-age")).toBe("14");
    await page.screenshot({ path: join(artifacts, "avatar-age14.png") });
  });
});

describe("the built widget against the fake server", () => {
  it("shows a whole mascot over the scene, under the bubble", async () => {
    const built = await serveBuiltPage();
    try {
      await page.goto(`${built.url}/`);
      await page.waitForSelector('.avatar[data-ready="true"]', { timeout: 15_000 });
      const layers = await page.$$eval(
        ".avatar-canvas img.avatar-layer:not(.blink-eyes)",
        (images) => images.map((image) => (image as HTMLImageElement).naturalWidth > 0),
      );
      expect(layers.length).toBeGreaterThanOrEqual(5);
      expect(layers.every(Boolean)).toBe(true);
      await page.locator(".speech-bubble").waitFor();
      await page.screenshot({ path: join(artifacts, "widget-with-mascot.png") });
    } finally {
      await built.close();
    }
  });
});

describe("the scene by the time of day", () => {
  it.each([
    ["morning", 9, "room-morning.png"],
    ["sunset", 18, "room-sunset.png"],
    ["night", 22, "room-night.png"],
  ])("shows the %s room at %s:00", async (light, hour, file) => {
    const time = await page.evaluate((hour) => new Date(2026, 3, 5, hour, 30).getTime(), hour);
    await page.clock.setFixedTime(time);
    await show({ avatar: avatarState() });
    await ready();
    const scene = page.locator(".scene-background img");
    expect(await scene.getAttribute("src")).toBe(`${origin}/pomizell/rooms/${file}`);
    await expect
      .poll(() => scene.evaluate((image) => (image as HTMLImageElement).naturalWidth))
      .toBeGreaterThan(0);
    await page.screenshot({ path: join(artifacts, `scene-${light}.png`) });
  });
});

describe("accessibility", () => {
  it.each([
    ["the clock", undefined],
    [
      "a clickable alert",
      {
        id: "a1",
        text: "새 게임방이 열렸어!",
        tone: "purple",
        leadingEmphasis: "포미 대시",
        action: { type: "join-game", gameId: "pomi-dash" },
      },
    ],
  ] as [string, StageState["message"]][])(
    "finds no serious violation with %s over the mascot",
    async (_name, message) => {
      await show({ avatar: avatarState(), message });
      await ready();
      await page.addScriptTag({ content: await axeSource });
      const violations = await page.evaluate(async () => {
        const axe = (
          window as unknown as {
            axe: {
              run(context: unknown): Promise<{
                violations: { id: string; impact: string; nodes: { target: string[] }[] }[];
              }>;
            };
          }
        ).axe;
        const result = await axe.run({ include: [[".bubble-space"], [".character-stage"]] });
        return result.violations.map((violation) => ({
          id: violation.id,
          impact: violation.impact,
          targets: violation.nodes.map((node) => node.target.join(" ")),
        }));
      });
      console.log(JSON.stringify(violations));
      expect(
        violations.filter((violation) => ["serious", "critical"].includes(violation.impact)),
      ).toEqual([]);
    },
  );
});
