// Self-update of the real program: the fake server offers a newer build signed with a key made by
// minisign for this test; the running program downloads it with progress, verifies it, puts it in
// place of its executable and restarts into it. A tampered build, the running build replayed
// under a newer version, a build signed for another platform and a signed file that is no program
// of this machine are refused and the old one runs on. A download cut short by a kill or a quit
// leaves no staged file beside the executable. The restarted image holds none of the old image's
// sockets or pipes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  renameSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Program, findWindow, screenshot, settings, waitFor } from "./support/harness.mjs";
import { ServerSession } from "./support/server-session.mjs";
import { TrayHost } from "../peers/tray-host.mjs";

const origin = settings.serverOrigin;
const artifactPath = "/downloads/pomizell-0.7.32";
const platform = `linux-${process.arch === "arm64" ? "aarch64" : "x86_64"}`;
const otherPlatform = process.arch === "arm64" ? "linux-x86_64" : "linux-aarch64";

let session;
let dir;
let publicKey;

const base64 = (bytes) => Buffer.from(bytes).toString("base64");

before(async () => {
  session = await ServerSession.start();
  dir = mkdtempSync(join(process.env.POMIZELL_SESSION_DIR ?? tmpdir(), "update-"));
  execFileSync("minisign", ["-G", "-W", "-p", join(dir, "key.pub"), "-s", join(dir, "key.sec")], {
    stdio: "ignore",
  });
  publicKey = base64(readFileSync(join(dir, "key.pub")));
});

after(() => session?.stop());

// A fresh installed copy of the current build, and a build signed as `signedAs` for `signedFor`
// (then, if asked, changed after signing) as the artifact the server offers: by default the newer
// build, signed as the version and platform it is.
function prepare(
  name,
  {
    tamper = false,
    build = process.env.POMIZELL_E2E_NEXT_BINARY,
    signedAs = "0.7.32",
    signedFor = platform,
  } = {},
) {
  const installed = join(dir, name, "bin", "pomizell");
  mkdirSync(join(dir, name, "bin"), { recursive: true });
  chmodSync(join(dir, name, "bin"), 0o755);
  copyFileSync(process.env.POMIZELL_E2E_BINARY, installed);
  chmodSync(installed, 0o755);
  const artifact = join(dir, name, "artifact");
  copyFileSync(build, artifact);
  const comment = [
    `timestamp:${Math.floor(Date.now() / 1000)}`,
    "file:pomizell",
    `version:${signedAs}`,
    `platform:${signedFor}`,
  ].join("\t");
  execFileSync("minisign", ["-S", "-s", join(dir, "key.sec"), "-m", artifact, "-t", comment], {
    stdio: "ignore",
  });
  const signature = base64(readFileSync(`${artifact}.minisig`));
  if (tamper) {
    const bytes = readFileSync(artifact);
    bytes[Math.floor(bytes.length / 2)] ^= 0x01;
    writeFileSync(artifact, bytes);
  }
  return { installed, artifact, signature, before: readFileSync(installed) };
}

// Half the build at once and the rest only once the test releases "artifact", so that the
// download is seen under way whenever the program starts it.
const heldBody = "artifact";

async function offer({ artifact, signature }, { version = "0.7.32" } = {}) {
  await session.reset();
  await session.addRoutes([
    {
      method: "GET",
      path: "/api/pomizell/desktop-update",
      json: {
        version,
        pubDate: "2026-12-16T09:00:00Z",
        platforms: { [platform]: { url: origin + artifactPath, signature } },
      },
    },
    { method: "GET", path: artifactPath, file: artifact, holdBody: heldBody },
  ]);
}

// The files an interrupted install may leave beside the executable.
const stagedFiles = (installed) =>
  readdirSync(join(installed, "..")).filter((name) => /^pomizell\.update-/.test(name));

const requests = async (path) => (await session.log()).filter((entry) => entry.path === path);

function start(installed) {
  return Program.start({
    launcher: session.launcher,
    binary: installed,
    env: { POMIZELL_TEST_UPDATE_PUBKEY: publicKey },
  });
}

async function openSettings(program) {
  // The dock appears once the widget has rendered, which may come after the page's load event.
  await waitFor(
    () =>
      program.evaluate(`
        const button = document.querySelector(
          '.pixel-dock [aria-label="설정"], .pixel-dock [title="설정"]');
        button?.click();
        return !!button;`),
    { what: "the dock's settings button" },
  );
  await waitFor(() => program.evaluate("return !!document.querySelector('.settings-status')"), {
    what: "the settings panel",
  });
}

// Scrolls the settings panel to its status lines, where a person reads the update label.
async function screenshotLabel(program, name) {
  await program.evaluate(
    "document.querySelector('.settings-status').scrollIntoView({ block: 'center' });",
  );
  await screenshot(name, await findWindow("포미젤"));
}

const updateLabel = (program) =>
  program.evaluate(
    "return document.querySelector('.settings-status strong:last-of-type')?.textContent ?? null",
  );

const version = (program) =>
  program.evaluate("return await window.__POMIZELL_IPC__.invoke('shell:app/version')");

async function waitForRefusal(program) {
  await openSettings(program);
  await waitFor(async () => (await updateLabel(program)) === "자동 업데이트 재시도 예정", {
    timeout: 30000,
    what: "the retry label",
  });
}

async function waitForDownload(program) {
  await openSettings(program);
  await waitFor(
    async () => /^v0\.7\.32 내려받는 중 \d+%$/.test((await updateLabel(program)) ?? ""),
    {
      what: "the download under way",
    },
  );
}

// The newer build as the other machine's linker would have made it: its ELF header names that
// machine (e_machine, at byte 18).
function otherMachineBuild() {
  const bytes = readFileSync(process.env.POMIZELL_E2E_NEXT_BINARY);
  bytes.writeUInt16LE(process.arch === "arm64" ? 62 : 183, 18);
  const file = join(dir, "other-machine-build");
  writeFileSync(file, bytes);
  return file;
}

function askToInstall(program) {
  return program.evaluate(`
    const ipc = window.__POMIZELL_IPC__;
    const offered = await ipc.invoke("shell:updater/check");
    return await ipc.invoke("shell:updater/download_and_install", { rid: offered.rid }).then(
      () => "installed", (text) => String(text));`);
}

// Offers the build, starts the installed copy, waits until its own update run has been refused,
// then hands the running program to `check`.
async function whenRefused(build, check, offered = {}) {
  await offer(build, offered);
  await session.release(heldBody);
  const program = await start(build.installed);
  try {
    await program.waitForPage();
    await waitForRefusal(program);
    await check(program);
  } finally {
    await program.stop();
  }
}

// The sockets and pipes a process holds above its standard streams, by the kernel's names for
// them ("socket:[4711]"), which no other ever has at the same time.
function heldConnections(pid) {
  const held = new Set();
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    if (Number(fd) <= 2) continue;
    try {
      const target = readlinkSync(`/proc/${pid}/fd/${fd}`);
      if (/^(socket|pipe):\[/.test(target)) held.add(target);
    } catch {
      // closed meanwhile
    }
  }
  return held;
}

// The same process still runs the old build, whose file is as it was, with nothing staged beside.
async function assertOldBuildRunsOn(program, pid, { installed, before }) {
  assert.equal(await version(program), "0.7.31");
  assert.equal(program.process.pid, pid);
  assert.equal(program.process.exitCode, null, "the process ended");
  assert.ok(readFileSync(installed).equals(before), "the executable changed");
  assert.deepEqual(stagedFiles(installed), []);
}

test("a newer signed build is downloaded with progress, installed and restarted into", async () => {
  const build = prepare("signed");
  await offer(build);
  const program = await start(build.installed);
  try {
    await program.waitForPage();
    assert.equal(await version(program), "0.7.31");
    await openSettings(program);
    const downloading = await waitFor(
      async () => {
        const label = await updateLabel(program);
        return /^v0\.7\.32 내려받는 중 \d+%$/.test(label ?? "") && label;
      },
      { what: "the download under way" },
    );
    assert.ok(Number(/(\d+)%/.exec(downloading)[1]) < 99, downloading);
    await screenshotLabel(program, "update-downloading");
    // The download's own connection among them.
    const heldByOldImage = heldConnections(program.process.pid);
    await session.release(heldBody);

    // The program restarts in place: the same process runs the new executable.
    await waitFor(
      () =>
        program.evaluate("return 1").then(
          () => false,
          () => true,
        ),
      {
        timeout: 30000,
        what: "the restart",
      },
    );
    await program.reconnect();
    await program.waitForPage();
    assert.equal(await version(program), "0.7.32");
    assert.ok(readFileSync(build.installed).equals(readFileSync(build.artifact)));
    assert.equal(program.process.exitCode, null, "the process ended instead of restarting");
    const heldByNewImage = heldConnections(program.process.pid);
    assert.deepEqual(
      [...heldByOldImage].filter((held) => heldByNewImage.has(held)),
      [],
      "the restarted image inherited the old image's connections",
    );

    await openSettings(program);
    await waitFor(async () => (await updateLabel(program)) === "v0.7.32 최신 버전", {
      what: "the new build finding itself up to date",
    });
    await screenshotLabel(program, "update-restarted");
  } finally {
    await program.stop();
  }
});

test("a tampered build is refused and the old one keeps running", async () => {
  const build = prepare("tampered", { tamper: true });
  await whenRefused(build, async (program) => {
    const downloads = (await session.log()).filter((entry) => entry.path === artifactPath);
    assert.equal(downloads.length, 1, "the build was never downloaded");
    assert.equal(await version(program), "0.7.31");
    assert.ok(readFileSync(build.installed).equals(build.before), "the executable changed");
    await screenshotLabel(program, "update-refused");
  });
});

test("the running build offered as a newer version is refused once, before any download, and nothing restarts", async () => {
  const build = prepare("replayed", {
    build: process.env.POMIZELL_E2E_BINARY,
    signedAs: "0.7.31",
  });
  await whenRefused(
    build,
    async (program) => {
      const pid = program.process.pid;
      // Asked by hand, the host names why.
      assert.equal(
        await askToInstall(program),
        "서명된 버전이 업데이트 정보의 버전과 달라서 설치하지 않아요.",
      );
      assert.equal((await requests(artifactPath)).length, 0, "the replayed build was downloaded");
      assert.equal((await requests("/api/pomizell/desktop-update")).length, 2);
      await assertOldBuildRunsOn(program, pid, build);
      await screenshotLabel(program, "update-replay-refused");
    },
    { version: "0.7.99" },
  );
});

test("a build signed for another platform, or a signed file that does not run here, is refused; a restart into a file that does not start leaves the old build running", async () => {
  const foreign = prepare("foreign", { signedFor: otherPlatform });
  await whenRefused(foreign, async (program) => {
    const pid = program.process.pid;
    assert.equal(
      await askToInstall(program),
      "서명된 플랫폼이 이 컴퓨터의 플랫폼과 달라서 설치하지 않아요.",
    );
    assert.equal((await requests(artifactPath)).length, 0, "the foreign build was downloaded");
    await screenshotLabel(program, "update-foreign-platform-refused");

    // Signed for this platform by mistake, and built for the other machine: downloaded, verified,
    // and still never put in place.
    const mislabelled = prepare("mislabelled", { build: otherMachineBuild() });
    await offer(mislabelled);
    await session.release(heldBody);
    assert.equal(
      await askToInstall(program),
      "내려받은 파일이 이 컴퓨터에서 실행할 수 있는 프로그램이 아니라서 설치하지 않아요.",
    );
    assert.equal((await requests(artifactPath)).length, 1, "the signed file was not downloaded");
    await assertOldBuildRunsOn(program, pid, foreign);

    // The file in the program's place replaced behind its back by one that does not start here:
    // the restart fails, says so, and the program runs on.
    const replacement = join(dir, "foreign", "bin", "replacement");
    writeFileSync(replacement, "MZ no program of this machine\n", { mode: 0o755 });
    renameSync(replacement, foreign.installed);
    const restarted = await program.evaluate(`
        return await window.__POMIZELL_IPC__.invoke("shell:process/restart").then(
          () => "restarted", (text) => String(text));`);
    assert.equal(restarted, "프로그램을 다시 시작하지 못했어요.");
    assert.equal(await version(program), "0.7.31");
    assert.equal(program.process.pid, pid);
    assert.equal(program.process.exitCode, null, "the failed restart ended the process");
  });
});

test("a kill during a trickled download leaves no staged file once the program starts again", async () => {
  const build = prepare("killed");
  await offer(build);
  const first = await start(build.installed);
  try {
    await first.waitForPage();
    await waitForDownload(first);
    assert.equal(stagedFiles(build.installed).length, 1, "no staged file while downloading");
    first.process.kill("SIGKILL");
    assert.deepEqual(await first.exited, { code: null, signal: "SIGKILL" });
  } finally {
    await first.stop();
  }
  assert.equal(stagedFiles(build.installed).length, 1, "the kill left nothing to clean up");

  // Up to date this time, so that nothing new is staged.
  await session.reset();
  await session.addRoutes([{ method: "GET", path: "/api/pomizell/desktop-update", status: 204 }]);
  const again = await start(build.installed);
  try {
    await again.waitForPage();
    assert.deepEqual(stagedFiles(build.installed), []);
    assert.ok(readFileSync(build.installed).equals(build.before), "the executable changed");
  } finally {
    await again.stop();
  }
});

test("a quit from the tray during a download leaves no staged file", async () => {
  const build = prepare("quit");
  await offer(build);
  const tray = await TrayHost.start();
  const program = await start(build.installed);
  try {
    await program.waitForPage();
    await waitForDownload(program);
    assert.equal(stagedFiles(build.installed).length, 1, "no staged file while downloading");
    await waitFor(() => tray.events.some((e) => e.event === "registered"), {
      what: "the tray item's registration",
    });
    const quit = (await tray.request({ op: "layout" })).find((e) => e.label === "포미젤 종료");
    await tray.request({ op: "click", id: quit.id });
    assert.deepEqual(await program.exited, { code: 0, signal: null });
    assert.deepEqual(stagedFiles(build.installed), []);
    assert.ok(readFileSync(build.installed).equals(build.before), "the executable changed");
  } finally {
    await program.stop();
    tray.stop();
  }
});
