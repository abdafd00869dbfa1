// The sync clock's first "desktop-sync-request" comes 60 s after start-up (slow: one test only).
import assert from "node:assert/strict";
import { after, test } from "node:test";

import { Program, sleep } from "./support/harness.mjs";

let program;
after(async () => {
  await program?.stop();
});

test("the first desktop-sync-request arrives 60 s after start", async () => {
  const spawned = Date.now();
  program = await Program.start();
  await program.waitForPage();
  await program.evaluate(`
    window.syncTimes = [];
    await window.__POMIZELL_IPC__.listen("desktop-sync-request", () => window.syncTimes.push(Date.now()));
    return null;`);
  await sleep(Math.max(0, spawned + 64000 - Date.now()));
  const seconds = (await program.evaluate(`return window.syncTimes`)).map(
    (time) => (time - spawned) / 1000,
  );
  // Focus changes of the main window at start may ask too; the clock's first tick is the one after.
  const clockTicks = seconds.filter((s) => s > 10);
  assert.equal(clockTicks.length, 1, `events at ${seconds.join(", ")} s`);
  assert.ok(clockTicks[0] >= 59.5 && clockTicks[0] <= 63, `first tick at ${clockTicks[0]} s`);
});
