// Quitting from the tray while work is in flight: a relay call to a server that answers only after
// 20 s, and a sticky note being opened. The process ends at once, with exit code 0.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Program, settings, waitFor } from "./support/harness.mjs";
import { ServerSession } from "./support/server-session.mjs";
import { TrayHost } from "../peers/tray-host.mjs";

const slowPath = "/api/pomizell/desktop-release";

let tray;
let session;
let program;

before(async () => {
  tray = await TrayHost.start();
  session = await ServerSession.start();
  program = await Program.start({ launcher: session.launcher });
  await program.waitForPage();
  await tray.itemRegistered();
});

after(async () => {
  await program?.stop();
  await session?.stop();
  tray?.stop();
});

test("quit ends the process with 0 within a second while a relay call and a sticky note are under way", async () => {
  await session.addRoutes([{ method: "GET", path: slowPath, delayMs: 20000, json: {} }]);
  await program.evaluate(`
    const ipc = window.__POMIZELL_IPC__;
    window.__slow = ipc.invoke("http_request",
      { request: { method: "GET", url: ${JSON.stringify(settings.serverOrigin + slowPath)}, body: null } });
    window.__slow.catch(() => undefined);
    return true;`);
  await waitFor(async () => (await session.log()).some((entry) => entry.path === slowPath), {
    what: "the slow request at the server",
  });

  const entries = await tray.request({ op: "layout" });
  const quit = entries.find((e) => e.label === "포미젤 종료");
  // Several, so that some are still waiting for the window work when the loop ends.
  await program.evaluate(`
    for (let i = 0; i < 8; i += 1) {
      window.__POMIZELL_IPC__.invoke("open_sticky_note", { noteId: "quit-" + i, alwaysOnTop: false })
        .catch(() => undefined);
    }
    return true;`);
  // Timed from the program's answer to the click, that is from when it took the quit: a busy
  // machine may keep the click waiting while the new windows are made.
  await tray.request({ op: "click", id: quit.id });
  const quitTaken = Date.now();
  const exit = await Promise.race([
    program.exited,
    new Promise((resolve) => setTimeout(() => resolve("still running"), 10000)),
  ]);
  const took = Date.now() - quitTaken;
  assert.deepEqual(exit, { code: 0, signal: null });
  assert.ok(took < 1000, `the process took ${took} ms to end`);
});
