// The command bridge and window layouts, seen from a page and from the desktop.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Program, findWindow, geometry, settings, sleep, waitFor, x } from "./support/harness.mjs";

const layoutFile = join(
  process.env.XDG_DATA_HOME,
  settings.applicationIdentifier,
  "window-layouts.json",
);

let program;
let windowId;

before(async () => {
  program = await Program.start();
  await program.waitForPage();
  windowId = await findWindow("포미젤");
});

after(async () => {
  await program?.stop();
});

// Invokes a command from the main page; answers {ok, value} or {ok: false, error}.
function invoke(command, args) {
  return program.evaluate(`
    try {
      return { ok: true, value: await window.__POMIZELL_IPC__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args ?? {})}) };
    } catch (error) {
      return { ok: false, error };
    }`);
}

test("calls the shell refuses reject with the shell's texts", async () => {
  const cases = [
    ["no_such_command", {}, "없는 명령이에요: no_such_command"],
    ["Close_current_window", {}, "없는 명령이에요: Close_current_window"],
    ["shell:window/close", {}, "이 창에서는 쓸 수 없는 명령이에요: shell:window/close"],
    ["shell:no/such", {}, "이 창에서는 쓸 수 없는 명령이에요: shell:no/such"],
  ];
  for (const [command, args, text] of cases) {
    assert.deepEqual(await invoke(command, args), { ok: false, error: text }, command);
  }
  const bad = await invoke("set_window_opacity", { opacity: "0.5" });
  assert.equal(bad.ok, false);
  assert.match(bad.error, /set_window_opacity.*opacity/);
  assert.deepEqual(await invoke("native_notification_available"), { ok: true, value: true });
});

test("a host event reaches the page's listener, and unsubscribing stops it", async () => {
  const seen = await program.evaluate(`
    const events = [];
    const stop = await window.__POMIZELL_IPC__.listen("desktop-sync-request", (p) => events.push(p));
    window.__syncEvents = events;
    window.__stopSync = stop;
    return events.length;`);
  assert.equal(seen, 0);
  // Another window takes the focus, then the main window gets it back.
  const other = spawn("xmessage", ["-title", "pomizell-e2e-other", "other"], { stdio: "ignore" });
  try {
    const otherId = await findWindow("pomizell-e2e-other");
    await x("xdotool", "windowactivate", "--sync", otherId);
    await sleep(300);
    assert.equal(await program.evaluate("return window.__syncEvents.length"), 0);
    await x("xdotool", "windowactivate", "--sync", windowId);
    await waitFor(() => program.evaluate("return window.__syncEvents.length > 0"), {
      what: "desktop-sync-request on focus",
    });
    await program.evaluate("window.__stopSync(); window.__syncEvents.length = 0; return null;");
    await x("xdotool", "windowactivate", "--sync", otherId);
    await x("xdotool", "windowactivate", "--sync", windowId);
    await sleep(300);
    assert.equal(await program.evaluate("return window.__syncEvents.length"), 0);
  } finally {
    other.kill();
  }
});

test("moving the main window writes its layout once, after the move stops", async () => {
  // Let any save from earlier window changes land first.
  await sleep(1000);
  const before = await geometry(windowId);
  const startTime = existsSync(layoutFile) ? statSync(layoutFile).mtimeMs : null;
  const mtimes = new Set();
  const watch = setInterval(() => {
    if (!existsSync(layoutFile)) return;
    const mtime = statSync(layoutFile).mtimeMs;
    if (mtime !== startTime) mtimes.add(mtime);
  }, 20);
  try {
    for (let step = 1; step <= 5; step++) {
      await x("xdotool", "windowmove", windowId, String(100 + step * 10), String(80 + step * 5));
      await sleep(60);
    }
    await waitFor(() => existsSync(layoutFile), { what: "the layout file" });
    await sleep(1200);
  } finally {
    clearInterval(watch);
  }
  const store = JSON.parse(readFileSync(layoutFile, "utf8"));
  const main = store.windows.main;
  assert.equal(store.version, 2);
  assert.equal(main.open, true);
  assert.equal(main.width, 430);
  assert.notEqual(main.x, before.x);
  assert.equal(mtimes.size, 1, "one write after the drag");
});

test("closing the main window hides it and stores it as open", async () => {
  await x("wmctrl", "-i", "-c", windowId);
  await waitFor(async () => /Map State: IsUnMapped/.test(await x("xwininfo", "-id", windowId)), {
    what: "the main window to be hidden",
  });
  const store = JSON.parse(readFileSync(layoutFile, "utf8"));
  assert.equal(store.windows.main.open, true);
  assert.equal((await program.windows()).find((w) => w.label === "main")?.visible, false);
});
