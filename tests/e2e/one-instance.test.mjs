// One program per user session: a second start hands over to the first, which brings its widget
// forward, and ends before it opens anything; the first keeps its memos and its one tray item.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { screenshot, waitFor } from "./support/harness.mjs";
import { TrayHost } from "../peers/tray-host.mjs";
import { addMemo, startWidget, storedMemos } from "./support/widget-page.mjs";

let tray;
let first;

before(async () => {
  tray = await TrayHost.start();
  first = await startWidget();
  await tray.itemRegistered();
});

after(async () => {
  await first?.stop();
  tray?.stop();
});

// Starts the program once more as a desktop's menu would, with a control channel of its own that
// it would open once started; answers how it ended, how long it took and whether it opened it.
async function startAgain(env = {}) {
  const socket = join(mkdtempSync(join(process.env.XDG_RUNTIME_DIR, "again-")), "control.sock");
  const started = Date.now();
  const child = spawn(process.env.POMIZELL_E2E_BINARY, [], {
    env: { ...process.env, POMIZELL_TEST_CONTROL: socket, ...env },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exit = await Promise.race([
    new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal }))),
    new Promise((resolve) => setTimeout(() => resolve("still running"), 10000)),
  ]);
  if (exit === "still running") child.kill("SIGKILL");
  return {
    exit,
    took: Date.now() - started,
    stderr,
    openedControl: existsSync(socket),
  };
}

test("a second start ends with 0 within 2 s and the first shows its widget, with one tray item", async () => {
  for (const text of ["첫 번째 메모", "두 번째 메모"]) await addMemo(first, text);
  await first.evaluate(
    `await window.__POMIZELL_IPC__.invoke("close_current_window"); return null;`,
  );
  await waitFor(async () => !(await first.windowShown()), {
    what: "the widget to hide",
  });

  const again = await startAgain();
  assert.deepEqual(again.exit, { code: 0, signal: null }, again.stderr);
  assert.ok(again.took < 2000, `the second start took ${again.took} ms to end`);
  assert.equal(again.openedControl, false, "the second start got as far as its windows");
  assert.match(again.stderr, /already runs in this session/);

  await waitFor(() => first.windowShown(), {
    what: "the first's widget to come back",
  });
  await screenshot("one-instance-handed-over");
  assert.equal(tray.events.filter((e) => e.event === "registered").length, 1);

  // The first's memos are all stored, and a third start still hands over.
  assert.deepEqual((await storedMemos(first)).map((m) => m.text).sort(), [
    "두 번째 메모",
    "첫 번째 메모",
  ]);
  const third = await startAgain();
  assert.deepEqual(third.exit, { code: 0, signal: null }, third.stderr);

  const quit = (await tray.request({ op: "layout" })).find((e) => e.label === "포미젤 종료");
  await tray.request({ op: "click", id: quit.id });
  assert.deepEqual(await first.exited, { code: 0, signal: null });

  // Quit, the session is free again: the next start is the first of its own.
  first = await startWidget();
  assert.deepEqual((await storedMemos(first)).map((m) => m.text).sort(), [
    "두 번째 메모",
    "첫 번째 메모",
  ]);
  await first.stop();
  first = undefined;
});

test("without a session bus, a lock in the runtime folder keeps the second start out", async () => {
  const noBus = {
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(mkdtempSync(join(process.env.XDG_RUNTIME_DIR, "no-bus-")), "bus")}`,
  };
  const alone = await startWidget({ env: noBus });
  try {
    const again = await startAgain(noBus);
    assert.deepEqual(again.exit, { code: 0, signal: null }, again.stderr);
    assert.ok(again.took < 2000, `the second start took ${again.took} ms to end`);
    assert.equal(again.openedControl, false);
    assert.equal(alone.process.exitCode, null, "the first ended");
    assert.ok(await alone.windowShown(), "the first's widget");
  } finally {
    await alone.stop();
  }
  // Its lock went with it.
  const next = await startWidget({ env: noBus });
  await next.stop();
});
