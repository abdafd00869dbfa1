// One program per user session: a second start hands over to the first, which brings its widget
// forward, and ends before it opens anything; the first keeps its memos and its one tray item. A
// second start that cannot hand over (the first does not answer, or runs where the bus does not
// reach it) says why on stderr and in a dialog and ends with the fatal exit code; one that finds
// the first quitting waits for it to end and starts itself.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Program, screenshot, sleep, waitFor, x } from "./support/harness.mjs";
import { TrayHost } from "../peers/tray-host.mjs";
import { addMemo, startWidget, storedMemos } from "./support/widget-page.mjs";

const fatalExit = { code: 101, signal: null };
// The longest a second start asks the first to show itself, with room for its own start.
const handoverLimitMs = 1500 + 1500;
const noBus = () => ({
  DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(mkdtempSync(join(process.env.XDG_RUNTIME_DIR, "no-bus-")), "bus")}`,
});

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
// it would open once started.
function launchAgain(env = {}) {
  const socket = join(mkdtempSync(join(process.env.XDG_RUNTIME_DIR, "again-")), "control.sock");
  const child = spawn(process.env.POMIZELL_E2E_BINARY, [], {
    env: { ...process.env, POMIZELL_TEST_CONTROL: socket, ...env },
    stdio: ["ignore", "ignore", "pipe"],
  });
  const again = { child, socket, started: Date.now(), stderr: "" };
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (again.stderr += chunk));
  again.exited = new Promise((resolve) =>
    child.once("exit", (code, signal) => resolve({ code, signal })),
  );
  return again;
}

const within = (promise, ms) =>
  Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve("still running"), ms))]);

// A start that is expected to end by itself: how it ended, how long it took and whether it got as
// far as its control channel.
async function startAgain(env = {}) {
  const again = launchAgain(env);
  const exit = await within(again.exited, 10000);
  if (exit === "still running") again.child.kill("SIGKILL");
  return {
    exit,
    took: Date.now() - again.started,
    stderr: again.stderr,
    openedControl: existsSync(again.socket),
  };
}

// A start that did not hand over: its one line on stderr within the handover's limit, its dialog
// (found by its process, the first's widget has the same title) closed as a user closes it, then
// the fatal exit. Answers the line.
async function endsWithItsDialog(again, shot) {
  try {
    const line = await waitFor(() => again.stderr.trim(), { what: "the line on stderr" });
    assert.ok(
      Date.now() - again.started < handoverLimitMs,
      `said after ${Date.now() - again.started} ms`,
    );
    const dialog = await waitFor(
      async () =>
        (
          await x("xdotool", "search", "--onlyvisible", "--pid", String(again.child.pid)).catch(
            () => "",
          )
        )
          .trim()
          .split("\n")[0],
      { what: "the start's dialog" },
    );
    if (shot) await screenshot(shot, dialog, { frame: true });
    assert.equal(again.child.exitCode, null, "the dialog waits for the user");
    await x("xdotool", "windowactivate", "--sync", dialog);
    await x("xdotool", "key", "Escape");
    assert.deepEqual(await within(again.exited, 10000), fatalExit, again.stderr);
    assert.equal(existsSync(again.socket), false, "the start got as far as its windows");
    assert.equal(again.stderr.split("\n").filter(Boolean).length, 1, again.stderr);
    return line;
  } finally {
    again.child.kill("SIGKILL");
  }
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
});

test("a first that does not answer: the second says so on stderr and in a dialog, and ends with 101", async () => {
  first.process.kill("SIGSTOP");
  try {
    const line = await endsWithItsDialog(launchAgain(), "one-instance-first-not-answering");
    assert.match(line, /응답하지 않아요/);
    assert.doesNotMatch(line, /handed over/);
  } finally {
    first.process.kill("SIGCONT");
  }
  // The first goes on as before, and takes the next handover.
  assert.ok(await first.windowShown());
  const again = await startAgain();
  assert.deepEqual(again.exit, { code: 0, signal: null }, again.stderr);
});

test("a start without a bus beside one with a bus ends, and so does one with a bus beside one without", async () => {
  // The first has the session's bus; the second has none.
  const line = await endsWithItsDialog(launchAgain(noBus()));
  assert.match(line, /이미 실행 중/);
  assert.equal(first.process.exitCode, null, "the first ended");

  await first.stop();
  first = undefined;
  const env = noBus();
  const alone = await startWidget({ env });
  try {
    // Both without a bus: the lock keeps the second out.
    assert.match(await endsWithItsDialog(launchAgain(env)), /이미 실행 중/);
    // The second has the session's bus; the first has none.
    assert.match(await endsWithItsDialog(launchAgain()), /이미 실행 중/);
    assert.equal(alone.process.exitCode, null, "the first ended");
    assert.ok(await alone.windowShown(), "the first's widget");
  } finally {
    await alone.stop();
  }
  // Its lock went with it.
  first = await startWidget();
});

test("a first that is quitting slowly: the second waits for it to end, then starts with what it stored", async () => {
  await addMemo(first, "끝나는 중에 남긴 메모");
  const holdMs = 3000;
  await first.control.request({ op: "hold-quit", ms: holdMs });
  first.process.kill("SIGTERM");
  await waitFor(() => first.stderr.includes("the quit is held"), { what: "the first's quit" });

  const second = await Program.start({ connect: false });
  await sleep(holdMs / 2);
  assert.equal(second.process.exitCode, null, second.stderr);
  assert.equal(existsSync(second.socketPath), false, "the second started beside the first");
  assert.deepEqual(await first.exited, { code: 0, signal: null }, first.stderr);
  await waitFor(() => existsSync(second.socketPath), {
    timeout: 20000,
    what: "the second's control channel",
  });
  await second.connect();
  await second.waitForWidget();
  first = second;
  assert.equal(second.process.exitCode, null, second.stderr);
  assert.deepEqual((await storedMemos(second)).map((m) => m.text).sort(), [
    "끝나는 중에 남긴 메모",
    "두 번째 메모",
    "첫 번째 메모",
  ]);
  // It is the session's instance now: the next start hands over to it.
  await sleep(200);
  const again = await startAgain();
  assert.deepEqual(again.exit, { code: 0, signal: null }, again.stderr);
});
