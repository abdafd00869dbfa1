// Without a compositing manager the X server cannot show the widget's clear parts as clear: the
// widget is then drawn opaque, over the page's own background instead of black. A compositing
// manager that starts makes it transparent again; one that stops, opaque again. Read from the X
// server's copy of the window, and seen in screenshots.
//
// As on a desktop, WebKit draws with accelerated compositing here (the session turns it off for
// the other tests).
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  screenshot,
  startCompositor,
  startDrawingAsOnDesktop,
  waitFor,
  windowPixels,
} from "./support/harness.mjs";

// The page's `--opaque-background`.
const pageBackground = [0xf1, 0xe8, 0xf4];
// A place in the widget's outer margin, where the page draws nothing.
const clearSpot = [3, 3];

let program;
let windowId;
let compositor;

before(async () => {
  ({ program, windowId } = await startDrawingAsOnDesktop());
});

after(async () => {
  await compositor?.stop();
  await program?.stop();
});

// The stage's rectangle in window pixels.
async function stageRect() {
  const rect = await program.evaluate(
    `return document.querySelector(".character-stage").getBoundingClientRect().toJSON();`,
  );
  return rect;
}

// Every pixel of the window, read once: [x, y, [r, g, b], alpha].
function everyPixel(pixels) {
  const all = [];
  for (let y = 0; y < pixels.height; y++) {
    for (let x = 0; x < pixels.width; x++) all.push([x, y, pixels.rgb(x, y), pixels.alpha(x, y)]);
  }
  return all;
}

const isBlack = ([r, g, b]) => r < 24 && g < 24 && b < 24;

const sameColour = (a, b) => a.every((value, i) => value === b[i]);

// `timeout`: the first time, this waits for the page's first frame too (until then the view shows
// its own opaque white).
async function opaqueOverPageBackground(name, timeout = 15000) {
  const pixels = await waitFor(
    async () => {
      const read = await windowPixels(windowId);
      return (
        read.alpha(...clearSpot) === 255 &&
        sameColour(read.rgb(...clearSpot), pageBackground) &&
        read
      );
    },
    { timeout, what: "the widget drawn opaque over the page's background" },
  );
  await screenshot(name, windowId);
  const all = everyPixel(pixels);
  const translucent = all.filter(([, , , alpha]) => alpha !== 255);
  assert.equal(
    translucent.length,
    0,
    `no pixel lets the black through, first at ${translucent[0]}`,
  );
  const black = all.filter(([, , rgb]) => isBlack(rgb));
  assert.equal(black.length, 0, `no black area, first at ${black[0]}`);
}

test("without a compositing manager the widget is opaque, over the page's background", async () => {
  await opaqueOverPageBackground("compositing-none", 30000);
});

test("a compositing manager that starts makes the clear parts transparent; one that stops, opaque", async () => {
  compositor = startCompositor();
  const pixels = await waitFor(
    async () => {
      const read = await windowPixels(windowId);
      return read.alpha(...clearSpot) === 0 && read;
    },
    { what: "the widget's clear parts transparent" },
  );
  await screenshot("compositing-running");
  const stage = await stageRect();
  const [x, y] = [
    Math.round(stage.left + stage.width / 2),
    Math.round(stage.top + stage.height / 2),
  ];
  assert.equal(pixels.alpha(x, y), 255, "the stage itself stays opaque");

  await compositor.stop();
  compositor = undefined;
  await opaqueOverPageBackground("compositing-stopped");
});
