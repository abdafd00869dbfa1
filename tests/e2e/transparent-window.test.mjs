// The main window is transparent wherever the page draws nothing. A panel that opens over such a
// place and closes again must leave it transparent: the window must not keep the panel's last
// pixels there. Read from the X server's copy of the window, which has an alpha channel.
//
// The program runs here as on a desktop, with WebKit's accelerated compositing (the session turns
// it off for the other tests): without it, WebKitGTK draws a transparent page's changes over what
// its view last showed, and every closed panel stays on screen until the window is resized. And
// as on a desktop a compositing manager runs, without which the window is drawn opaque.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  screenshot,
  sleep,
  startCompositor,
  startDrawingAsOnDesktop,
  waitFor,
  windowPixels,
  x,
} from "./support/harness.mjs";

let compositor;
let program;
let windowId;

// Waits until the page has painted its latest state and the window has taken it.
async function painted() {
  await program.evaluate(
    "await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))); return true;",
  );
  await sleep(300);
}

// The transparent pixels of the window inside a page rectangle, as [x, y] pairs.
function transparentIn(pixels, rect) {
  const found = [];
  const right = Math.min(pixels.width, Math.floor(rect.right));
  const bottom = Math.min(pixels.height, Math.floor(rect.bottom));
  for (let y = Math.max(0, Math.ceil(rect.top)); y < bottom; y++) {
    for (let x = Math.max(0, Math.ceil(rect.left)); x < right; x++) {
      if (pixels.alpha(x, y) === 0) found.push([x, y]);
    }
  }
  return found;
}

const settingsOpen = () => program.evaluate(`return !!document.querySelector(".settings-panel")`);

before(async () => {
  compositor = startCompositor();
  ({ program, windowId } = await startDrawingAsOnDesktop());
  const dock = await program.evaluate(
    `const { x, y } = document.querySelector(".pixel-dock").getBoundingClientRect(); return { x, y };`,
  );
  await waitFor(
    async () =>
      (await windowPixels(windowId)).alpha(Math.ceil(dock.x) + 10, Math.ceil(dock.y) + 10),
    { what: "the widget on screen" },
  );
  await painted();
});

after(async () => {
  await program?.stop();
  await compositor?.stop();
});

test("the window has an alpha channel to be transparent with", async () => {
  assert.equal((await windowPixels(windowId)).depth, 32);
});

for (const [size, width, height] of [
  ["default", 430, 690],
  ["compact", 360, 560],
]) {
  test(`the settings panel leaves no pixels behind once it closes, at the ${size} size`, async () => {
    await x("xdotool", "windowsize", windowId, String(width), String(height));
    await waitFor(() => program.evaluate(`return innerWidth === ${width}`), {
      what: "the size",
    });
    await painted();
    const clear = await windowPixels(windowId);
    await program.evaluate(`
      [...document.querySelectorAll(".pixel-dock button")].find((b) => b.title === "설정").click();
      return true;`);
    await waitFor(settingsOpen, { what: "the settings panel" });
    const rect = await program.evaluate(
      `return document.querySelector(".settings-panel").getBoundingClientRect().toJSON();`,
    );
    await painted();
    // The places under the panel that were transparent before it opened.
    const uncovered = transparentIn(clear, rect);
    assert.ok(uncovered.length > 0, `the settings panel covers some transparent place`);
    const open = await windowPixels(windowId);
    const covered = uncovered.filter(([x, y]) => open.alpha(x, y) > 0).length;
    assert.ok(covered > 0, `the open settings panel draws over the transparent places`);
    await screenshot(`transparent-window-settings-${size}-open`, windowId);

    await program.evaluate(`
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      return true;`);
    await waitFor(async () => !(await settingsOpen()), { what: "the settings panel to close" });
    await painted();
    const closed = await windowPixels(windowId);
    const left = uncovered.filter(([x, y]) => closed.alpha(x, y) > 0);
    await screenshot(`transparent-window-settings-${size}-closed`, windowId);
    assert.equal(
      left.length,
      0,
      `${left.length} of ${covered} pixels of the settings panel stay after it closed, first at ${left[0]}`,
    );
  });
}
