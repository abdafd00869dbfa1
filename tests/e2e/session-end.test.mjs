// The desktop ending the program: SIGTERM, SIGINT and SIGHUP take the tray's quit path, and the
// session bus going away ends nothing, WebKit's processes included. A memo just saved and a window
// just moved (well within its quiet interval) are on disk at the next start.
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { findWindow, geometry, settings, sleep, waitFor, x } from "./support/harness.mjs";
import { startPrivateBus } from "./support/private-bus.mjs";
import { addMemo, startWidget, storedMemos } from "./support/widget-page.mjs";

const layoutFile = join(
  process.env.XDG_DATA_HOME,
  settings.applicationIdentifier,
  "window-layouts.json",
);
const storedMain = () => JSON.parse(readFileSync(layoutFile, "utf8")).windows.main;

// Moves the widget as a window manager does and answers its new place once the X server has it
// and the program has heard of it: the page's own window place changes in the same configure event
// that the program counts as a move, so from then on the move is the program's to keep.
async function moveWidget(program, to) {
  const id = await findWindow("포미젤");
  await x("xdotool", "windowmove", id, String(to.x), String(to.y));
  const place = await waitFor(
    async () => {
      const now = await geometry(id);
      return now.x === to.x && now.y === to.y && now;
    },
    { what: `the widget at ${JSON.stringify(to)}` },
  );
  await waitFor(
    () => program.evaluate(`return window.screenX === ${to.x} && window.screenY === ${to.y}`),
    { interval: 10, what: `the program to hear of the move to ${JSON.stringify(to)}` },
  );
  return { x: place.x, y: place.y };
}

// The next start finds the memos and puts the widget where it was moved.
async function assertKeptAtNextStart(texts, place, options) {
  assert.deepEqual(
    { x: storedMain().x, y: storedMain().y },
    place,
    "the layout file after the end",
  );
  const next = await startWidget(options);
  try {
    const stored = (await storedMemos(next)).map((memo) => memo.text);
    for (const text of texts) assert.ok(stored.includes(text), `the memo "${text}" in ${stored}`);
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
    const place = await moveWidget(program, to);
    program.process.kill(signal);
    const exit = await Promise.race([
      program.exited,
      new Promise((resolve) => setTimeout(() => resolve("still running"), 10000)),
    ]);
    assert.deepEqual(exit, { code: 0, signal: null }, program.stderr);
    await assertKeptAtNextStart([text], place);
  });
}

// WebKit's network processes of the program: they hold its web storage.
function networkProcesses(program) {
  const children = [];
  for (const name of readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      if (Number(fields[1]) === program.process.pid && comm.startsWith("WebKitNetwork"))
        children.push(Number(name));
    } catch {}
  }
  return children;
}

async function reloadPage(program) {
  await program.evaluate(`window.__reloading = true; location.reload(); return true;`);
  await waitFor(() => program.evaluate("return !window.__reloading").catch(() => false), {
    what: "the page to reload",
  });
  await program.waitForWidget();
}

// On a GNOME desktop the host reads the desktop's proxy setting from the GNOME settings itself.
for (const [desktop, desktopEnv, to] of [
  ["a plain desktop", {}, { x: 240, y: 100 }],
  ["a GNOME desktop", { XDG_CURRENT_DESKTOP: "GNOME" }, { x: 280, y: 120 }],
]) {
  test(`on ${desktop}, the session bus going away ends nothing, WebKit's network process included: memos written before and after it are kept`, async () => {
    const { bus, env } = await startPrivateBus();
    const busEnded = new Promise((resolve) => bus.once("exit", resolve));
    const program = await startWidget({ env: { ...env, ...desktopEnv } });
    let nextBus;
    try {
      const before = `${desktop}: 버스가 사라지기 직전의 메모`;
      await addMemo(program, before);
      const network = networkProcesses(program);
      assert.equal(network.length, 1, "one network process before the bus goes");
      const place = await moveWidget(program, to);
      bus.kill("SIGKILL");
      await busEnded;
      await sleep(1500);
      assert.equal(program.process.exitCode, null, `the program ended: ${program.stderr}`);
      assert.equal(program.process.signalCode, null, `the program ended: ${program.stderr}`);

      // The page, loaded again, reads its memos back from web storage; one written now is kept too.
      await reloadPage(program);
      assert.ok(
        (await storedMemos(program)).some((memo) => memo.text === before),
        "the memo written before the bus went, read back after it",
      );
      const after = `${desktop}: 버스가 사라진 뒤에 쓴 메모`;
      await addMemo(program, after);
      assert.ok(await program.windowShown());
      assert.deepEqual(networkProcesses(program), network, "WebKit's network process still runs");

      program.process.kill("SIGTERM");
      assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderr);
      nextBus = await startPrivateBus();
      await assertKeptAtNextStart([before, after], place, {
        env: { ...nextBus.env, ...desktopEnv },
      });
    } finally {
      await program.stop();
      bus.kill();
      nextBus?.bus.kill();
    }
  });
}
