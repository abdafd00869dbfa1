// What the user sees when the desktop around the program is unusable: a data folder that cannot
// be made stops start-up with a dialog as well as the line on stderr; a config folder that cannot
// be written makes the start-at-login switch say why it stayed off.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";

import { findWindow, screenshot, waitFor, x } from "./support/harness.mjs";
import { inPage, openPanel, startWidget } from "./support/widget-page.mjs";

// A regular file where the program expects a folder.
function fileInsteadOfFolder(name) {
  const path = join(mkdtempSync(join(process.env.POMIZELL_SESSION_DIR, "unusable-")), name);
  writeFileSync(path, "no folder\n");
  return path;
}

let program;
after(async () => {
  await program?.stop();
});

const fatalStarts = [
  {
    what: "a data folder that cannot be made",
    env: () => ({ XDG_DATA_HOME: fileInsteadOfFolder("data") }),
    shot: "startup-failure-dialog",
    line: /^error while running Pomizell: \S/,
  },
];

for (const { what, env, shot, line: expected } of fatalStarts) {
  test(`${what}: one line on stderr, a dialog, then exit 101`, async () => {
    const child = spawn(process.env.POMIZELL_E2E_BINARY, [], {
      env: { ...process.env, ...env() },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let stderr = "";
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const exited = new Promise((resolve) =>
      child.once("exit", (code, signal) => resolve({ code, signal })),
    );
    try {
      const dialog = await findWindow("포미젤");
      await screenshot(shot, dialog, { frame: true });
      const line = stderr.trim();
      assert.match(line, expected);
      assert.equal(stderr.split("\n").filter(Boolean).length, 1, stderr);
      assert.doesNotMatch(line, /Pomizell.*Pomizell|client.*client/);
      // Still waiting for the user.
      assert.equal(child.exitCode, null);
      await x("xdotool", "windowactivate", "--sync", dialog);
      await x("xdotool", "key", "Escape");
      const exit = await Promise.race([
        exited,
        new Promise((resolve) => setTimeout(() => resolve("still running"), 10000)),
      ]);
      assert.deepEqual(exit, { code: 101, signal: null });
    } finally {
      child.kill("SIGKILL");
    }
  });
}

test("a start-at-login switch that cannot be set stays off and shows the host's reason", async () => {
  program = await startWidget({
    env: { XDG_CONFIG_HOME: fileInsteadOfFolder("config") },
  });
  await openPanel(program, "설정", ".settings-panel");
  const before = await program.evaluate(`return document.querySelector(".setting-failure")`);
  assert.equal(before, null);
  await inPage(program, `press("로그인 시 자동 실행"); return null;`);
  const shown = await waitFor(
    () =>
      program.evaluate(
        `const failure = document.querySelector(".settings-panel .setting-row [role=alert]");
         return failure && failure.textContent;`,
      ),
    { what: "the switch's reason" },
  );
  assert.match(shown, /자동 실행|로그인/);
  assert.equal(await inPage(program, `return byName("로그인 시 자동 실행").dataset.on;`), "false");
  await screenshot("settings-autostart-refused", await findWindow("포미젤"));
});
