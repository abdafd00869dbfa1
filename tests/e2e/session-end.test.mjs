// The desktop ending the program: SIGTERM, SIGINT and SIGHUP take the tray's quit path, and the
// session bus going away ends nothing. A memo just saved and a window just moved (well within its
// quiet interval) are on disk at the next start.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { findWindow, geometry, settings, sleep, waitFor, x } from "./harness.mjs";
import { startPrivateBus } from "./private-bus.mjs";
import { addMemo, startWidget, storedMemos } from "./widget-page.mjs";

const layoutFile = join(
  process.env.XDG_DATA_HOME,
  settings.applicationIdentifier,
  "window-layouts.json",
);
const storedMain = () => JSON.parse(readFileSync(layoutFile, "utf8")).windows.main;

// Moves the widget as a window manager does and answers its new place once the X server has it.
async function moveWidget(to) {
  const id = await findWindow("포미젤");
  await x("xdotool", "windowmove", id, String(to.x), String(to.y));
  const place = await waitFor(
    async () => {
      const now = await geometry(id);
      return now.x === to.x && now.y === to.y && now;
    },
    { what: `the widget at ${JSON.stringify(to)}` },
  );
  // The program's configure event comes with the X server's; still far inside the quiet interval.
  await sleep(50);
  return { x: place.x, y: place.y };
}

// The next start finds the memo and puts the widget where it was moved.
async function assertKeptAtNextStart(text, place) {
  assert.deepEqual(
    { x: storedMain().x, y: storedMain().y },
    place,
    "the layout file after the end",
  );
  const next = await startWidget();
  try {
    assert.ok(
      (await storedMemos(next)).some((memo) => memo.text === text),
      "the memo",
    );
    const shown = await geometry(await findWindow("포미젤"));
    assert.deepEqual({ x: shown.x, y: shown.y }, place);
  } finally {
    await next.stop();
  }
}

for (const [signal, to] of [
  ["SIGTERM", { x: 120, y: 40 }],
  ["SIGINT", { x: 160, y: 60 }],
  ["SIGHUP", { x: 200, y: 80 }],
]) {
  test(`${signal} just after a save and a move takes the quit path: exit 0, memo and layout kept`, async () => {
    const program = await startWidget();
    const text = `${signal} 직전에 쓴 메모`;
    await addMemo(program, text);
    const place = await moveWidget(to);
    program.process.kill(signal);
    const exit = await Promise.race([
      program.exited,
      new Promise((resolve) => setTimeout(() => resolve("still running"), 10000)),
    ]);
    assert.deepEqual(exit, { code: 0, signal: null }, program.stderr);
    await assertKeptAtNextStart(text, place);
  });
}

test("the session bus going away ends nothing; the later SIGTERM still quits in order", async () => {
  const { bus, env } = await startPrivateBus();
  const busEnded = new Promise((resolve) => bus.once("exit", resolve));
  const program = await startWidget({ env });
  try {
    const text = "버스가 사라지기 직전의 메모";
    await addMemo(program, text);
    // WebKit's network process, which holds web storage, still ends with the bus (its proxy
    // lookup reads the desktop's settings over a bus connection of its own), losing what it has
    // not yet written out: the memo is given the time to reach the disk first.
    await sleep(3000);
    const place = await moveWidget({ x: 240, y: 100 });
    bus.kill("SIGKILL");
    await busEnded;
    await sleep(1500);
    assert.equal(program.process.exitCode, null, `the program ended: ${program.stderr}`);
    assert.equal(program.process.signalCode, null, `the program ended: ${program.stderr}`);
    // Still answering, its widget still drawn.
    assert.equal(await program.evaluate(`return !!document.querySelector(".pixel-dock")`), true);
    assert.ok(await program.windowShown());

    program.process.kill("SIGTERM");
    assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderr);
    await assertKeptAtNextStart(text, place);
  } finally {
    await program.stop();
    bus.kill();
  }
});
