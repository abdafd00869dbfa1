// A disk that does not take the page's writes: the data folder on a small tmpfs filled to the last
// block, and the web storage folder mounted read-only, each in a mount namespace of the test's own.
// What the user typed stays on screen with the reason it was not saved, never "저장됨", and what
// was stored before is never lost; once the disk takes writes again, the next save lands.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, readdirSync } from "node:fs";
import { join, relative } from "node:path";
import { after, test } from "node:test";

import {
  Program,
  findWindow,
  pageHelpers,
  screenshot,
  settings,
  sleep,
  waitFor,
} from "./support/harness.mjs";
import { MountNamespace } from "./support/mount-namespace.mjs";
import { processOf, webProcesses } from "./support/web-processes.mjs";

const memoKey = "pomizell-desktop:memos:v1";
const fullText = "저장 공간이 가득 차서 저장하지 못했어요.";
const unreadableText =
  "저장 폴더가 읽기 전용이라 저장해 둔 걸 불러오지 못했어. 쓸 수 있게 고친 다음 나를 다시 켜 줘!";
const readOnlyText = "저장 폴더가 읽기 전용이라 저장하지 못했어. 쓰기가 되면 내가 다시 저장할게!";
const dataDir = join(process.env.XDG_DATA_HOME, settings.applicationIdentifier);
const webStorageDir = join(dataDir, "webview");

const inPage = (program, body, window = "main") =>
  program.evaluate(`${pageHelpers}\n${body}`, window);

async function startIn(namespace) {
  const program = await Program.start({ launcher: namespace.launcher });
  await program.waitForWidget();
  await inPage(program, `press("메모", document.querySelector(".pixel-dock")); return null;`);
  await waitFor(() => program.evaluate(`return !!document.querySelector(".memo-panel")`), {
    what: "the memo pad",
  });
  return program;
}

// What the memo pad shows: the cards' texts, its count and its failure lines.
const pad = (program) =>
  program.evaluate(`
    const panel = document.querySelector(".memo-panel");
    return {
      cards: [...panel.querySelectorAll(".memo-card p")].map((p) => p.textContent),
      count: panel.querySelector(".panel-header-actions span").textContent,
      failures: [...panel.querySelectorAll(".save-failure")].map((p) => p.textContent),
      empty: panel.querySelector(".panel-empty")?.textContent ?? null,
      saveEnabled: !panel.querySelector(".memo-save").disabled,
      compose: panel.querySelector(".memo-compose textarea").value,
    };`);

const addMemo = (program, text) =>
  inPage(
    program,
    `type(document.querySelector(".memo-compose textarea"), ${JSON.stringify(text)});
     press("메모 저장");
     return null;`,
  );

const stickyStatus = (program, label) =>
  program.evaluate(`return document.querySelector(".sticky-save-status")?.textContent`, label);

// Pulls the pad's first memo out as a sticky note; answers the note's window label.
async function openStickyNote(program) {
  const [memo] = JSON.parse(await program.evaluate(`return localStorage.getItem("${memoKey}")`));
  const label = `sticky-${memo.id}`;
  await inPage(program, `press("포스트잇"); return null;`);
  await noteShown(program, label);
  return label;
}

const noteShown = (program, label) =>
  waitFor(async () => (await program.windows()).some((w) => w.label === label && w.visible), {
    what: `the sticky note ${label}`,
  });

// The engine writes web storage to the disk on its own schedule: time for it before a stop.
async function stopAfterWrites(program) {
  await sleep(2000);
  await program.stop();
}

// A read-only store the engine could open: what it holds is shown, a new memo stays on screen
// with the read-only failure text.
async function assertReadOnlyRefusesNewMemos(program) {
  await addMemo(program, "읽기 전용일 때 적은 메모");
  await waitFor(async () => (await pad(program)).failures.includes(readOnlyText), {
    what: "the read-only failure text",
  });
  const shown = await pad(program);
  assert.ok(shown.cards.includes("읽기 전용이 되기 전의 메모"), `${shown.cards}`);
  await screenshot("storage-read-only-widget", await findWindow("포미젤"));
}

// A store the engine could not open: the widget and the sticky note say so, nothing is taken.
async function assertUnreadableSaidPlainly(program, label) {
  await waitFor(
    async () =>
      (
        await program.evaluate(`return document.querySelector(".speech-bubble")?.textContent`)
      )?.includes(unreadableText),
    { what: "the bubble to say that storage could not be read" },
  );
  await addMemo(program, "읽기 전용일 때 적은 메모");
  const shown = await pad(program);
  assert.deepEqual(shown.cards, []);
  assert.equal(shown.count, "--");
  assert.equal(shown.empty, null);
  assert.equal(shown.saveEnabled, false);
  assert.equal(shown.compose, "읽기 전용일 때 적은 메모");
  await noteShown(program, label);
  await program.waitForPage(label);
  await waitFor(
    async () =>
      (
        await program.evaluate(`return document.querySelector(".sticky-note")?.textContent`, label)
      )?.includes(unreadableText),
    { what: "the sticky note to say that storage could not be read" },
  );
  assert.doesNotMatch(
    await program.evaluate(`return document.querySelector(".sticky-note").textContent`, label),
    /메모를 찾지 못했어요/,
  );
  await screenshot("storage-read-only-widget", await findWindow("포미젤"));
  await screenshot("storage-read-only-sticky-note", await findWindow("포미 메모"));
}

let program;
const namespaces = [];
after(async () => {
  await program?.stop();
  for (const namespace of namespaces) await namespace.stop();
});

// WebKit's processes end a moment after the program: until then the folder is busy.
async function unmount(ns, folder) {
  await waitFor(() => ns.run("umount", folder).then(() => true), {
    what: `${folder} to be unmounted`,
  });
}

async function namespace() {
  const made = await MountNamespace.start();
  namespaces.push(made);
  return made;
}

test("a full disk: the memo stays on screen with the failure text, and lands once there is room", async () => {
  const ns = await namespace();
  mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  await ns.run("mount", "-t", "tmpfs", "-o", "size=3m,mode=0700", "tmpfs", dataDir);

  program = await startIn(ns);
  await addMemo(program, "자리가 있을 때 적은 메모");
  await waitFor(async () => (await pad(program)).cards.length === 1, {
    what: "the first memo",
  });
  const label = await openStickyNote(program);
  await program.waitForPage(label);
  await waitFor(async () => (await stickyStatus(program, label)) === "저장됨", {
    what: "the sticky note's saved status",
  });
  assert.deepEqual((await pad(program)).failures, []);

  // Filled to the last block.
  await ns.run("sh", "-c", `dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null; sync`, "sh", dataDir);
  assert.match(await ns.run("df", "--output=avail", dataDir), /\b0\n/);

  await addMemo(program, "디스크가 가득 찬 뒤에 적은 메모");
  await waitFor(async () => (await pad(program)).failures.includes(fullText), {
    what: "the failure line in the pad",
  });
  assert.deepEqual((await pad(program)).cards, [
    "디스크가 가득 찬 뒤에 적은 메모",
    "자리가 있을 때 적은 메모",
  ]);
  await inPage(
    program,
    `type(document.querySelector(".sticky-note textarea"), "가득 찬 디스크의 포스트잇");
     return null;`,
    label,
  );
  await waitFor(async () => (await stickyStatus(program, label)) === fullText, {
    what: "the failure text in the sticky note",
  });
  await sleep(1000);
  assert.equal(await stickyStatus(program, label), fullText);
  assert.equal(
    await program.evaluate(`return document.querySelector(".sticky-note textarea").value`, label),
    "가득 찬 디스크의 포스트잇",
  );
  await screenshot("storage-full-widget", await findWindow("포미젤"));
  await screenshot("storage-full-sticky-note", await findWindow("포미 메모"));

  // Room again; the next save lands and the failure line goes.
  await ns.run("rm", join(dataDir, "filler"));
  await addMemo(program, "공간을 비운 뒤에 적은 메모");
  await waitFor(async () => (await pad(program)).failures.length === 0, {
    what: "the failure line to go",
  });
  await inPage(
    program,
    `type(document.querySelector(".sticky-note textarea"), "공간을 비운 뒤의 포스트잇");
     return null;`,
    label,
  );
  await waitFor(async () => (await stickyStatus(program, label)) === "저장됨", {
    what: "the sticky note saved again",
  });
  await stopAfterWrites(program);

  program = await startIn(ns);
  await waitFor(async () => (await pad(program)).cards.length === 3, {
    what: "the three memos",
  });
  assert.deepEqual((await pad(program)).cards, [
    "공간을 비운 뒤에 적은 메모",
    "디스크가 가득 찬 뒤에 적은 메모",
    "공간을 비운 뒤의 포스트잇",
  ]);
  await program.stop();
  program = undefined;
  await unmount(ns, dataDir);
});

test("a read-only web storage folder: said plainly at start, nothing taken, nothing stored lost", async () => {
  const ns = await namespace();
  program = await startIn(ns);
  await addMemo(program, "읽기 전용이 되기 전의 메모");
  await waitFor(async () => (await pad(program)).cards.length === 1, {
    what: "the memo",
  });
  const label = await openStickyNote(program);
  await stopAfterWrites(program);

  await ns.run("mount", "--bind", webStorageDir, webStorageDir);
  await ns.run("mount", "-o", "remount,bind,ro", webStorageDir);
  program = await startIn(ns);
  // The engine opens a read-only store on some starts and not on others (it depends on what its
  // last run left beside the database): either the stored memos are shown and a new one is
  // refused, or the start says that storage could not be read. Never an empty list.
  const opened = await waitFor(
    async () => {
      const shown = await pad(program);
      if (shown.failures.includes(unreadableText)) return "unreadable";
      return shown.cards.length === 1 && "read";
    },
    { what: "the pad to show the stored memo or say that storage could not be read" },
  );
  if (opened === "read") await assertReadOnlyRefusesNewMemos(program);
  else await assertUnreadableSaidPlainly(program, label);
  await program.stop();

  // Writable again: what was stored is all there, and the memo saved again lands.
  await unmount(ns, webStorageDir);
  program = await startIn(ns);
  await waitFor(async () => (await pad(program)).cards.length === 1, {
    what: "the stored memo",
  });
  await addMemo(program, "읽기 전용일 때 적은 메모");
  await waitFor(async () => (await pad(program)).cards.length === 2, {
    what: "the new memo",
  });
  assert.deepEqual((await pad(program)).failures, []);
  await stopAfterWrites(program);
  program = await startIn(ns);
  await waitFor(async () => (await pad(program)).cards.length === 2, {
    what: "both memos",
  });
  assert.deepEqual((await pad(program)).cards, [
    "읽기 전용일 때 적은 메모",
    "읽기 전용이 되기 전의 메모",
  ]);
  await program.stop();
  program = undefined;
});

// Every file under the folder with its bytes.
function folderBytes(folder) {
  const files = {};
  for (const entry of readdirSync(folder, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const path = join(entry.parentPath, entry.name);
    files[relative(folder, path)] = readFileSync(path).toString("base64");
  }
  return files;
}

// The host reloads a window's page when its web process ends.
async function killMainWebProcess(program) {
  const candidates = webProcesses(program.process.pid);
  const main =
    candidates.length === 1 ? candidates[0] : await processOf(program, "main", candidates);
  assert.ok(main, `the main page's web process among ${candidates.join(", ")}`);
  process.kill(main, "SIGKILL");
  await waitFor(() => !webProcesses(program.process.pid).includes(main), {
    what: "the web process to end",
  });
  await program.waitForWidget();
}

test("a read-only web storage folder at start: a reload still knows, nothing is written, nothing lost", async () => {
  const ns = await namespace();
  program = await startIn(ns);
  await addMemo(program, "다시 불러오기 전에 저장한 메모");
  await waitFor(async () => (await pad(program)).cards.includes("다시 불러오기 전에 저장한 메모"), {
    what: "the memo",
  });
  await stopAfterWrites(program);

  await ns.run("mount", "--bind", webStorageDir, webStorageDir);
  await ns.run("mount", "-o", "remount,bind,ro", webStorageDir);
  const before = folderBytes(webStorageDir);
  program = await startIn(ns);
  const opened = await waitFor(
    async () => {
      const shown = await pad(program);
      if (shown.failures.includes(unreadableText)) return "unreadable";
      return shown.cards.includes("다시 불러오기 전에 저장한 메모") && "read";
    },
    { what: "the pad to show the stored memo or say that storage could not be read" },
  );
  await addMemo(program, "읽기 전용일 때 적은 메모");
  await sleep(1000);

  await killMainWebProcess(program);
  await inPage(program, `press("메모", document.querySelector(".pixel-dock")); return null;`);
  await waitFor(() => program.evaluate(`return !!document.querySelector(".memo-panel")`), {
    what: "the memo pad after the reload",
  });
  if (opened === "unreadable") {
    await waitFor(async () => (await pad(program)).failures.includes(unreadableText), {
      what: "the reloaded pad to say that storage could not be read",
    });
    await addMemo(program, "다시 불러온 뒤에 적은 메모");
    const shown = await pad(program);
    assert.deepEqual(shown.cards, []);
    assert.equal(shown.saveEnabled, false);
    assert.equal(
      await program.evaluate(`return localStorage.length`),
      0,
      "the reloaded page wrote to storage",
    );
  } else {
    await waitFor(
      async () => (await pad(program)).cards.includes("다시 불러오기 전에 저장한 메모"),
      {
        what: "the stored memo after the reload",
      },
    );
  }
  await screenshot(`storage-read-only-reloaded-${opened}`, await findWindow("포미젤"));
  await stopAfterWrites(program);
  assert.deepEqual(folderBytes(webStorageDir), before);

  await unmount(ns, webStorageDir);
  program = await startIn(ns);
  await waitFor(async () => (await pad(program)).cards.includes("다시 불러오기 전에 저장한 메모"), {
    what: "the memo stored before the folder went read-only",
  });
  assert.deepEqual((await pad(program)).failures, []);
  await program.stop();
  program = undefined;
});
