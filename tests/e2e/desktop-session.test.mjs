// The desktop session the tests run in: a session whose window manager or notification daemon does
// not come up ends at once and says which, with the log that tells why kept in tests/artifacts/;
// a test file that finds the window manager ended starts it again and says so.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";

import { sourceDir, waitFor, x } from "./support/harness.mjs";

const run = promisify(execFile);
const session = join(sourceDir, "tests", "e2e", "support", "desktop-session.sh");

// Runs the session script with `command`, where `stubs` name programs replaced on PATH by one that
// ends at once. Answers its exit code, its standard error and the time it took.
function runSession(stubs, command) {
  const bin = mkdtempSync(join(process.env.POMIZELL_SESSION_DIR, "stubs-"));
  for (const name of stubs) {
    writeFileSync(join(bin, name), "#!/bin/sh\necho 'cannot start here' >&2\nexit 1\n");
    chmodSync(join(bin, name), 0o755);
  }
  const started = Date.now();
  return new Promise((resolve) => {
    const child = spawn(session, command, {
      env: { ...process.env, PATH: `${bin}:${process.env.PATH}` },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let stderr = "";
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk) => (stderr += chunk));
    child.once("exit", (code) => resolve({ code, stderr, seconds: (Date.now() - started) / 1000 }));
  });
}

for (const [stub, what, log] of [
  ["openbox", "the window manager (openbox) is not up", "openbox.log"],
  ["notification-daemon", "the notification daemon is not up", "notifications.log"],
]) {
  test(`a session without its ${stub} ends at once and says so`, async () => {
    const marker = join(mkdtempSync(join(process.env.POMIZELL_SESSION_DIR, "ran-")), "ran");
    const { code, stderr, seconds } = await runSession([stub], ["touch", marker]);
    assert.equal(code, 1);
    assert.ok(seconds < 15, `it took ${seconds} s`);
    assert.match(stderr, new RegExp(`desktop session: ${what.replace(/[()]/g, "\\$&")}`));
    assert.match(stderr, /cannot start here/);
    const logPath = new RegExp(`\\(([^()]*/tests/artifacts/sessions/[^/]+/${log})\\)`).exec(stderr);
    assert.ok(logPath && existsSync(logPath[1]), `the log is kept: ${stderr}`);
    assert.equal(existsSync(marker), false, "the command ran");
  });
}

const windowManagerName = async () => {
  const root = await x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").catch(() => "");
  const id = /0x[0-9a-f]+/.exec(root)?.[0];
  if (!id) return null;
  return x("xprop", "-id", id, "_NET_WM_NAME").catch(() => null);
};

test("a test file that finds the window manager ended starts it again and says so", async () => {
  assert.match(await windowManagerName(), /Openbox/);
  await x("openbox", "--exit");
  await waitFor(async () => (await windowManagerName()) === null, {
    what: "the window manager to end",
  });
  // What every test file does first: the harness module checks the window manager.
  const { stderr } = await run(process.execPath, [
    "--input-type=module",
    "-e",
    `await import(${JSON.stringify(join(sourceDir, "tests", "e2e", "support", "harness.mjs"))});`,
  ]);
  assert.match(stderr, /desktop session: the window manager had ended before .*; started it again/);
  assert.match(await windowManagerName(), /Openbox/);
});
