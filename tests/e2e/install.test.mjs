// The program installed as a desktop application into a throwaway prefix: the files it puts down,
// a valid desktop entry, the installed program starting and showing its window, notifications
// and the start-at-login entry naming the installed program, and an uninstall that leaves the
// prefix as it was and takes the start-at-login entry of the program it removes with it.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, existsSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { after, before, test } from "node:test";

import {
  Program,
  closeNotification,
  findWindow,
  notificationWindows,
  screenshot,
  settings,
  sleep,
  waitFor,
  x,
} from "./support/harness.mjs";

const buildDir = process.env.POMIZELL_BUILD_DIR;
const appId = settings.applicationIdentifier;
const prefix = mkdtempSync(join(process.env.XDG_RUNTIME_DIR ?? tmpdir(), "prefix "));
const entryPath = join(prefix, "share", "applications", `${appId}.desktop`);
const autostartPath = () => join(process.env.XDG_CONFIG_HOME, "autostart", `${appId}.desktop`);
const installedTestProgram = join(prefix, "bin", "pomizell_e2e");

function filesUnder(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => relative(prefix, join(entry.parentPath, entry.name)))
    .sort();
}

function pngSize(file) {
  const bytes = readFileSync(file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

const cmake = (...args) => x("cmake", ...args);

// Closes the one notification this test showed, so that no bubble stays on screen for the tests
// that come after: its id is the answer to the Notify call on the bus.
async function closeShownNotification(busLog) {
  const id = await waitFor(
    () => {
      const call = /method call .* serial=(\d+) .*member=Notify\n/.exec(busLog());
      if (!call) return undefined;
      const answer = new RegExp(`method return .* reply_serial=${call[1]}\n\\s+uint32 (\\d+)`);
      return answer.exec(busLog())?.[1];
    },
    { what: "the Notify call's answer" },
  );
  await closeNotification(id);
  await waitFor(async () => (await notificationWindows()).length === 0, {
    what: "the notification to close",
  });
}

before(async () => {
  assert.ok(buildDir, "POMIZELL_BUILD_DIR is not set");
  await cmake("--install", buildDir, "--prefix", prefix);
});

after(async () => {
  await cmake("--build", buildDir, "--target", "uninstall").catch(() => undefined);
});

test("the install puts down the program, its desktop entry and its icons", async () => {
  assert.deepEqual(filesUnder(prefix), [
    "bin/pomizell",
    `share/applications/${appId}.desktop`,
    `share/icons/hicolor/128x128/apps/${appId}.png`,
    `share/icons/hicolor/256x256/apps/${appId}.png`,
    `share/icons/hicolor/32x32/apps/${appId}.png`,
  ]);
  for (const size of [32, 128, 256]) {
    const icon = join(prefix, `share/icons/hicolor/${size}x${size}/apps/${appId}.png`);
    assert.deepEqual(pngSize(icon), [size, size]);
  }
  await x("desktop-file-validate", entryPath);
  const entry = readFileSync(entryPath, "utf8");
  assert.match(entry, /^Name=포미젤$/m);
  assert.match(entry, /^Type=Application$/m);
  // The prefix's name has a space: the path is quoted as the desktop-entry rules ask.
  assert.ok(entry.includes(`\nExec="${join(prefix, "bin", "pomizell")}"\n`), entry);
  assert.match(entry, new RegExp(`^Icon=${appId}$`, "m"));
  assert.match(entry, new RegExp(`^StartupWMClass=${appId}$`, "m"));
});

test("the installed program starts and shows its window with the entry's window class", async () => {
  const program = spawn(join(prefix, "bin", "pomizell"), [], {
    stdio: "ignore",
  });
  const exited = new Promise((resolve) => program.once("exit", resolve));
  try {
    const id = await findWindow("포미젤");
    const wmClass = await x("xprop", "-id", id, "WM_CLASS");
    assert.match(wmClass, new RegExp(`"${appId}", "${appId}"`));
    // No control channel here to ask the page whether it has painted: give it a moment.
    await sleep(2000);
    await screenshot("installed-program", id);
  } finally {
    program.kill("SIGTERM");
    await exited;
  }
});

test("installed, notifications name the installed entry and start at login runs the installed program", async () => {
  // The test program (the program plus its control channel) is installed beside it for this.
  await cmake("--install", buildDir, "--prefix", prefix, "--component", "e2e");
  const installed = installedTestProgram;
  let busLog = "";
  const monitor = spawn("dbus-monitor", ["--session"]);
  monitor.stdout.setEncoding("utf8");
  monitor.stdout.on("data", (chunk) => (busLog += chunk));
  const program = await Program.start({ binary: installed });
  try {
    await program.waitForPage();
    await program.evaluate(`
      await window.__POMIZELL_IPC__.invoke("send_desktop_notification",
        { title: "설치 확인", body: "", alertId: "install-check" });
      return true;`);
    const hint = await waitFor(
      () => /string "desktop-entry"\n\s+variant\s+string "([^"]+)"/.exec(busLog)?.[1],
      { what: "the Notify call's desktop-entry hint" },
    );
    assert.equal(join(prefix, "share", "applications", `${hint}.desktop`), entryPath);
    assert.ok(existsSync(entryPath));
    await closeShownNotification(() => busLog);

    const enable = `await window.__POMIZELL_IPC__.invoke("shell:autostart/enable"); return true;`;
    await program.evaluate(enable);
    const autostart = autostartPath();
    assert.ok(readFileSync(autostart, "utf8").includes(`\nExec="${installed}"\n`));
    await program.evaluate(
      `await window.__POMIZELL_IPC__.invoke("shell:autostart/disable"); return true;`,
    );
    assert.equal(existsSync(autostart), false);
    // Left on for the uninstall that follows.
    await program.evaluate(enable);
  } finally {
    monitor.kill();
    await program.stop();
  }
});

test("the uninstall takes the start-at-login entry of the program it removes and leaves the prefix as it was", async () => {
  assert.ok(readFileSync(autostartPath(), "utf8").includes(`\nExec="${installedTestProgram}"\n`));
  await cmake("--build", buildDir, "--target", "uninstall");
  assert.equal(existsSync(autostartPath()), false);
  assert.deepEqual(readdirSync(prefix), []);

  // An entry that starts another program is the user's own: it stays.
  await cmake("--install", buildDir, "--prefix", prefix);
  const foreign = `[Desktop Entry]\nType=Application\nName=Other\nExec="/opt/other/pomizell"\n`;
  writeFileSync(autostartPath(), foreign);
  try {
    await cmake("--build", buildDir, "--target", "uninstall");
    assert.equal(readFileSync(autostartPath(), "utf8"), foreign);
    assert.deepEqual(readdirSync(prefix), []);
  } finally {
    rmSync(autostartPath(), { force: true });
  }
});
