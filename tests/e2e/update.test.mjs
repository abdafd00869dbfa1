// Self-update of the real program: the fake server offers a newer build signed with a key made by
// minisign for this test; the running program downloads it with progress, verifies it, puts it in
// place of its executable and restarts into it. A tampered build is refused and the old one runs on.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { Program, findWindow, screenshot, settings, waitFor } from "./harness.mjs";
import { ServerSession } from "./server-session.mjs";

const origin = settings.serverOrigin;
const artifactPath = "/downloads/pomizell-0.7.32";
const platform = `linux-${process.arch === "arm64" ? "aarch64" : "x86_64"}`;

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

// A fresh installed copy of the current build, and the newer build signed (then, if asked,
// changed after signing) as the artifact the server offers.
function prepare(name, { tamper = false } = {}) {
  const installed = join(dir, name, "bin", "pomizell");
  mkdirSync(join(dir, name, "bin"), { recursive: true });
  copyFileSync(process.env.POMIZELL_E2E_BINARY, installed);
  chmodSync(installed, 0o755);
  const artifact = join(dir, name, "artifact");
  copyFileSync(process.env.POMIZELL_E2E_NEXT_BINARY, artifact);
  execFileSync(
    "minisign",
    ["-S", "-s", join(dir, "key.sec"), "-m", artifact, "-t", "pomizell 0.7.32"],
    { stdio: "ignore" },
  );
  const signature = base64(readFileSync(`${artifact}.minisig`));
  if (tamper) {
    const bytes = readFileSync(artifact);
    bytes[Math.floor(bytes.length / 2)] ^= 0x01;
    writeFileSync(artifact, bytes);
  }
  return { installed, artifact, signature, before: readFileSync(installed) };
}

async function offer({ artifact, signature }) {
  await session.reset();
  await session.addRoutes([
    {
      method: "GET",
      path: "/api/pomizell/desktop-update",
      json: {
        version: "0.7.32",
        pubDate: "2026-12-16T09:00:00Z",
        platforms: { [platform]: { url: origin + artifactPath, signature } },
      },
    },
    // Half the build at once and the rest 3 s later, so that the download is seen under way.
    { method: "GET", path: artifactPath, file: artifact, bodyDelayMs: 3000 },
  ]);
}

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
  await offer(build);
  const program = await start(build.installed);
  try {
    await program.waitForPage();
    await openSettings(program);
    await waitFor(async () => (await updateLabel(program)) === "자동 업데이트 재시도 예정", {
      timeout: 30000,
      what: "the retry label",
    });
    const downloads = (await session.log()).filter((entry) => entry.path === artifactPath);
    assert.equal(downloads.length, 1, "the build was never downloaded");
    assert.equal(await version(program), "0.7.31");
    assert.ok(readFileSync(build.installed).equals(build.before), "the executable changed");
    await screenshotLabel(program, "update-refused");
  } finally {
    await program.stop();
  }
});
