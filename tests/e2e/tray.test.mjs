import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Program, findWindow, settings, waitFor, x } from "./support/harness.mjs";
import { TrayHost } from "../peers/tray-host.mjs";

let tray;
let program;

before(async () => {
  tray = await TrayHost.start();
  program = await Program.start();
  await program.waitForPage();
  await tray.itemRegistered();
});

after(async () => {
  await program?.stop();
  tray?.stop();
});

test("the item carries its id, tooltip and the 32 x 32 icon as ARGB32", async () => {
  const item = await tray.request({ op: "properties" });
  assert.equal(item.Id, "pomizell-tray");
  assert.equal(item.Title, "포미젤");
  assert.equal(item.ToolTip.title, "포미젤");
  assert.equal(item.Status, "Active");
  assert.equal(item.ItemIsMenu, false);
  assert.deepEqual(
    item.IconPixmap.map(({ width, height, bytes }) => ({ width, height, bytes })),
    [{ width: 32, height: 32, bytes: 32 * 32 * 4 }],
  );
});

test("the exported menu is show, launch, a separator and quit", async () => {
  const entries = await tray.request({ op: "layout" });
  assert.deepEqual(
    entries.map((e) => e.label ?? e.type),
    ["포미젤 보기", "포미젤 실행", "separator", "포미젤 종료"],
  );
});

test("the windows carry the application identifier as their class", async () => {
  const id = await findWindow("포미젤");
  const wmClass = await x("xprop", "-id", id, "WM_CLASS");
  assert.match(wmClass, new RegExp(`"${settings.applicationIdentifier.replaceAll(".", "\\.")}"`));
});

test("a left click on the icon shows the hidden main window", async () => {
  await program.evaluate(
    `await window.__POMIZELL_IPC__.invoke("close_current_window"); return null;`,
  );
  await waitFor(async () => !(await program.windowShown()), { what: "the main window to hide" });
  await tray.request({ op: "activate" });
  await waitFor(() => program.windowShown(), { what: "the main window to show" });
});

test("the quit item ends the process with exit code 0", async () => {
  const entries = await tray.request({ op: "layout" });
  const quit = entries.find((e) => e.label === "포미젤 종료");
  await tray.request({ op: "click", id: quit.id });
  const exit = await Promise.race([
    program.exited,
    new Promise((resolve) => setTimeout(() => resolve("still running"), 10000)),
  ]);
  assert.deepEqual(exit, { code: 0, signal: null });
});
