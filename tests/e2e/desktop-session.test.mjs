// The desktop session the tests run in: an X server that does not answer is replaced, up to three
// tries; a session whose X server, window manager or notification daemon does not come up ends at
// once and says which, with the log that tells why kept in tests/artifacts/;
// a test file that finds the window manager ended starts it again and says so.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";

import { sourceDir, waitFor, x } from "./support/harness.mjs";

const run = promisify(execFile);
const session = join(sourceDir, "tests", "e2e", "support", "desktop-session.sh");

const cannotStart = "#!/bin/sh\necho 'cannot start here' >&2\nexit 1\n";

// Runs the session script with `command`, where `stubs` name programs replaced on PATH by one that
// ends at once (a name) or by a script of the test's own (a name and its text), and `env` adds to
// the environment. Answers its exit code, its standard error and the time it took.
function runSession(stubs, command, env = {}) {
  const bin = mkdtempSync(join(process.env.POMIZELL_SESSION_DIR, "stubs-"));
  for (const stub of stubs) {
    const [name, text] = Array.isArray(stub) ? stub : [stub, cannotStart];
    writeFileSync(join(bin, name), text);
    chmodSync(join(bin, name), 0o755);
  }
  const started = Date.now();
  return new Promise((resolve) => {
    const child = spawn(session, command, {
      env: { ...process.env, ...env, PATH: `${bin}:${process.env.PATH}` },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let stderr = "";
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk) => (stderr += chunk));
    child.once("exit", (code) => resolve({ code, stderr, seconds: (Date.now() - started) / 1000 }));
  });
}

// The log that a session's failure names, once it is sure that the file was kept.
function keptLog(stderr, log) {
  const logPath = new RegExp(`\\(([^()]*/tests/artifacts/sessions/[^/]+/${log})\\)`).exec(stderr);
  assert.ok(logPath && existsSync(logPath[1]), `the log is kept: ${stderr}`);
  return readFileSync(logPath[1], "utf8");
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
    keptLog(stderr, log);
    assert.equal(existsSync(marker), false, "the command ran");
  });
}

// An xdpyinfo that never answers, or answers from the session's nth X server on: each try of
// the session writes a line of its own to the X server's log.
const xdpyinfoFrom = (try_) =>
  `#!/bin/sh\n[ "$(grep -c 'X server, try' "$POMIZELL_SESSION_LOGS/xvfb.log")" -ge ${try_} ] && exec /usr/bin/xdpyinfo "$@"\nexit 1\n`;

test("a session whose X servers never answer stops each, tries three and ends with the log", async () => {
  const marker = join(mkdtempSync(join(process.env.POMIZELL_SESSION_DIR, "ran-")), "ran");
  const { code, stderr, seconds } = await runSession(
    [["xdpyinfo", xdpyinfoFrom(99)]],
    ["touch", marker],
    {
      POMIZELL_X_SERVER_SECONDS: "1",
    },
  );
  assert.equal(code, 1);
  assert.ok(seconds < 15, `it took ${seconds} s`);
  assert.match(stderr, /desktop session: the X server \(Xvfb\) did not answer in 3 tries/);
  assert.match(stderr, /did not answer in 1 s/);
  const log = keptLog(stderr, "xvfb.log");
  assert.equal(log.match(/X server, try \d of 3/g).length, 3);
  assert.equal(log.match(/the X server on :\d+ did not answer in 1 s/g).length, 3);
  assert.equal(existsSync(marker), false, "the command ran");
});

test("a session whose first X server does not answer comes up on the next", async () => {
  const { code, stderr } = await runSession(
    [["xdpyinfo", xdpyinfoFrom(2)]],
    [
      "sh",
      "-c",
      'xprop -root _NET_SUPPORTING_WM_CHECK >&2 && echo "logs=$POMIZELL_SESSION_LOGS" >&2',
    ],
    { POMIZELL_X_SERVER_SECONDS: "1" },
  );
  assert.equal(code, 0, stderr);
  assert.match(stderr, /_NET_SUPPORTING_WM_CHECK\(WINDOW\): window id # 0x/);
  const log = readFileSync(join(/logs=(.*)/.exec(stderr)[1], "xvfb.log"), "utf8");
  assert.equal(log.match(/did not answer in 1 s/g).length, 1);
});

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
