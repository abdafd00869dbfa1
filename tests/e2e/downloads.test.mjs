// Downloads as a user meets them: the backup export asks where to save in the desktop's save
// dialog and writes only where the user said; a remote page's download is cancelled and writes
// nothing anywhere. The dialog is driven with the keyboard, the files are read from disk, and the
// test build of the program tells what became of each download.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { after, before, beforeEach, test } from "node:test";

import { Program, exactName, findWindow, screenshot, waitFor, x } from "./support/harness.mjs";
import { ServerSession } from "./support/server-session.mjs";

const dialogTitle = "어디에 저장할까?";
const html = { "Content-Type": "text/html; charset=utf-8" };

// A home of its own whose download folder is named in user-dirs.dirs, as on a desktop.
const home = mkdtempSync(join(process.env.XDG_RUNTIME_DIR ?? tmpdir(), "downloads-home-"));
const configDir = join(home, ".config");
const downloadDir = join(home, "내려받기");
mkdirSync(configDir);
mkdirSync(downloadDir);
writeFileSync(join(configDir, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloadDir}"\n`);

let session;
let program;

before(async () => {
  session = await ServerSession.start();
  program = await Program.start({
    launcher: session.launcher,
    env: { HOME: home, XDG_CONFIG_HOME: configDir },
  });
  await program.waitForPage();
  await waitFor(() => program.evaluate(`return !!document.querySelector(".pixel-dock")`), {
    what: "the widget",
  });
});

after(async () => {
  await program?.stop();
  await session?.stop();
});

beforeEach(() => session.reset());

// Every file under `dir`, with its text, as a sorted list of [path, text].
function filesUnder(dir) {
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const path = join(entry.parentPath ?? entry.path, entry.name);
    found.push([path, readFileSync(path, "utf8")]);
  }
  return found.sort(([a], [b]) => a.localeCompare(b));
}

// Whatever the program's web view and GTK keep of their own under the home (the recent-files
// list, say) is not a download.
const downloadsIn = (dir) => filesUnder(dir).filter(([path]) => !path.startsWith(configDir + "/"));

async function dialogShown() {
  const ids = await x("xdotool", "search", "--onlyvisible", "--name", exactName(dialogTitle)).catch(
    () => "",
  );
  return ids.trim().split("\n").filter(Boolean);
}

async function exportBackup() {
  const before = (await program.downloads()).length;
  await program.evaluate(`
    if (!document.querySelector(".settings-panel")) {
      [...document.querySelectorAll(".pixel-dock button")].find((b) => b.title === "설정").click();
    }
    for (let i = 0; i < 100 && !document.querySelector(".settings-panel"); i++) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    [...document.querySelectorAll(".settings-panel button")]
      .find((b) => b.textContent.trim() === "내보내기")
      .click();
    return null;`);
  const dialog = await findWindow(dialogTitle);
  await x("xdotool", "windowactivate", "--sync", dialog);
  return { dialog, index: before };
}

async function outcome(index) {
  return waitFor(
    async () => {
      const entry = (await program.downloads())[index];
      return entry && entry.outcome !== "pending" && entry;
    },
    { what: `the outcome of download ${index}` },
  );
}

const key = (...keys) => x("xdotool", "key", "--clearmodifiers", ...keys);

// The backup file's own marks; the lists are the widget's, whatever they hold.
function assertBackup(text) {
  const backup = JSON.parse(text);
  assert.equal(backup.format, "pomizell-desktop-backup");
  assert.equal(backup.version, 1);
  assert.ok(Array.isArray(backup.memos) && Array.isArray(backup.todos));
}

test("the export asks where to save, starting in the download folder with the file's name", async () => {
  const { dialog, index } = await exportBackup();
  await screenshot("download-save-dialog", dialog);
  await key("Return");
  const done = await outcome(index);
  assert.equal(done.outcome, "finished");
  assert.equal(dirname(done.file), downloadDir);
  assert.match(basename(done.file), /^pomizell-backup-\d{4}-\d{2}-\d{2}\.json$/);
  assert.match(done.uri, /^blob:pomizell:\/\/localhost\//);
  assertBackup(readFileSync(done.file, "utf8"));
  assert.deepEqual(await dialogShown(), []);
});

test("cancelling the save dialog writes nothing", async () => {
  const before = downloadsIn(home);
  const { index } = await exportBackup();
  await key("Escape");
  assert.equal((await outcome(index)).outcome, "cancelled");
  await waitFor(async () => (await dialogShown()).length === 0, { what: "the dialog to close" });
  assert.deepEqual(downloadsIn(home), before);
});

test("a file that is there is replaced only once the user agrees", async () => {
  const target = join(home, "elsewhere", "mine.json");
  mkdirSync(dirname(target), { recursive: true });
  writeFileSync(target, "keep me");
  // Choose the file by typing its path into the name field, then answer the question.
  for (const [answer, expected] of [
    ["Escape", "cancelled"],
    ["Return", "finished"],
  ]) {
    const { dialog, index } = await exportBackup();
    await key("ctrl+a");
    await x("xdotool", "type", "--delay", "20", target);
    await key("Return");
    // The question comes in a window of its own above the save dialog.
    await waitFor(async () => (await x("xdotool", "getactivewindow")).trim() !== dialog, {
      what: "the question whether to replace the file",
    });
    await screenshot(`download-replace-question-${expected}`);
    await key(answer);
    if (answer === "Escape") {
      // Back in the save dialog, which the user then cancels.
      await waitFor(async () => (await x("xdotool", "getactivewindow")).trim() === dialog, {
        what: "the save dialog again",
      });
      await key("Escape");
    }
    const done = await outcome(index);
    assert.equal(done.outcome, expected);
    if (expected === "cancelled") assert.equal(readFileSync(target, "utf8"), "keep me");
  }
  assertBackup(readFileSync(target, "utf8"));
});

const downloadPage = `<!doctype html><html><head><title>reply</title></head><body>
  <a id="attribute" href="/pomizell/file.json" download="file.json">file</a>
  <a id="attachment" href="/pomizell/attachment">attachment</a>
  <script>
    window.blobDownload = () => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob(["from a remote page"], { type: "text/plain" }));
      link.download = "remote.txt";
      document.body.append(link);
      link.click();
    };
  </script>
</body></html>`;

test("a remote page's downloads are cancelled and write nothing", async () => {
  await session.addRoutes([
    {
      method: "GET",
      path: "/pomizell",
      query: "desktopReply=1",
      headers: html,
      body: downloadPage,
    },
    { method: "GET", path: "/pomizell/file.json", json: { from: "a remote page" } },
    {
      method: "GET",
      path: "/pomizell/attachment",
      headers: { "Content-Disposition": 'attachment; filename="attachment.txt"' },
      body: "from a remote page",
    },
  ]);
  const label = "pomizell-reply";
  assert.deepEqual(
    await program.evaluate(`
      await window.__POMIZELL_IPC__.invoke("open_reply_window", { accessCode: "012345" });
      return null;`),
    null,
  );
  await program.waitForPage(label);
  const before = downloadsIn(home);
  for (const [what, start] of [
    ["a link with the download attribute", `document.getElementById("attribute").click()`],
    ["a response sent as an attachment", `document.getElementById("attachment").click()`],
    ["a blob the page made", `window.blobDownload()`],
  ]) {
    const index = (await program.downloads()).length;
    await program.evaluate(`${start}; return null;`, label);
    const done = await outcome(index);
    assert.equal(done.outcome, "cancelled", what);
    assert.deepEqual(await dialogShown(), [], what);
  }
  assert.deepEqual(downloadsIn(home), before);
});
