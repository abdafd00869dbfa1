// The widget stays where the user put it: dragged by its title bar, closed with × and brought back
// through the tray, again and again, and across a quit and a restart. Seen from outside: the X
// server's idea of the window's place, and the layout file.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Program, findWindow, geometry, settings, waitFor, x } from "./support/harness.mjs";
import { TrayHost } from "../peers/tray-host.mjs";

const layoutFile = join(
  process.env.XDG_DATA_HOME,
  settings.applicationIdentifier,
  "window-layouts.json",
);
const storedMain = () => JSON.parse(readFileSync(layoutFile, "utf8")).windows.main;

let tray;
let program;

async function startProgram() {
  const started = await Program.start();
  await started.waitForPage();
  await waitFor(() => started.evaluate(`return !!document.querySelector(".drag-handle")`), {
    what: "the widget's title bar",
  });
  return started;
}

before(async () => {
  tray = await TrayHost.start();
  program = await startProgram();
  await tray.itemRegistered();
});

after(async () => {
  await program?.stop();
  tray?.stop();
});

const viewable = async (id) => /Map State: IsViewable/.test(await x("xwininfo", "-id", id));

// Drags the widget by its title bar with the pointer, as a user does, by (dx, dy).
async function dragBy(id, dx, dy) {
  const handle = await program.evaluate(`
    const { left, top, height } = document.querySelector(".drag-handle > span").getBoundingClientRect();
    return { x: Math.round(left + 8), y: Math.round(top + height / 2) };`);
  const start = await geometry(id);
  await x("xdotool", "mousemove", String(start.x + handle.x), String(start.y + handle.y));
  await x("xdotool", "mousedown", "1");
  for (let step = 1; step <= 10; step++) {
    await x(
      "xdotool",
      "mousemove",
      String(start.x + handle.x + Math.round((dx * step) / 10)),
      String(start.y + handle.y + Math.round((dy * step) / 10)),
    );
  }
  await x("xdotool", "mouseup", "1");
}

// Clicks the page's × button, which hides the widget.
async function closeWithButton(id) {
  const button = await program.evaluate(`
    const hide = document.querySelector('.window-controls button[title="창 숨기기"]');
    const { left, top, width, height } = hide.getBoundingClientRect();
    return { x: Math.round(left + width / 2), y: Math.round(top + height / 2) };`);
  const place = await geometry(id);
  await x("xdotool", "mousemove", String(place.x + button.x), String(place.y + button.y));
  await x("xdotool", "click", "1");
}

test("the widget comes back where it was left, through five tray rounds and a restart", async () => {
  const id = await findWindow("포미젤");
  const before = await geometry(id);
  await dragBy(id, -260, 40);
  const chosen = await waitFor(
    async () => {
      const now = await geometry(id);
      return now.x !== before.x && now.y !== before.y && now;
    },
    { what: "the drag to move the widget" },
  );
  const place = { x: chosen.x, y: chosen.y };
  // The move is saved once the window has been still for a moment.
  await waitFor(() => storedMain().x === place.x && storedMain().y === place.y, {
    what: `the layout file to hold ${JSON.stringify(place)}`,
  });

  for (let round = 1; round <= 5; round++) {
    await closeWithButton(id);
    await waitFor(async () => !(await program.windowShown()), {
      what: `round ${round}: the widget hidden`,
    });
    await tray.request({ op: "activate" });
    await waitFor(() => viewable(id), { what: `round ${round}: the widget shown` });
    const shown = await geometry(id);
    assert.deepEqual({ x: shown.x, y: shown.y }, place, `round ${round}: the widget's place`);
    const stored = storedMain();
    assert.deepEqual({ x: stored.x, y: stored.y, open: stored.open }, { ...place, open: true });
  }

  const entries = await tray.request({ op: "layout" });
  await tray.request({ op: "click", id: entries.find((e) => e.label === "포미젤 종료").id });
  assert.deepEqual(await program.exited, { code: 0, signal: null });
  assert.deepEqual({ x: storedMain().x, y: storedMain().y }, place, "the layout file at quit");

  program = await startProgram();
  const restarted = await geometry(await findWindow("포미젤"));
  assert.deepEqual({ x: restarted.x, y: restarted.y }, place, "the widget's place after a restart");
});
