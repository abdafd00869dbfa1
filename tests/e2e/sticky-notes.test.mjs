import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";

import {
  Program,
  findWindow,
  geometry,
  screenshot,
  settings,
  sleep,
  waitFor,
  x,
} from "./support/harness.mjs";
import { webProcesses } from "./support/web-processes.mjs";

const layoutFile = join(
  process.env.XDG_DATA_HOME,
  settings.applicationIdentifier,
  "window-layouts.json",
);
const stored = (label) =>
  existsSync(layoutFile)
    ? JSON.parse(readFileSync(layoutFile, "utf8")).windows?.[label]
    : undefined;

// The page's bridge, once the page that holds it has settled.
async function bridgeReady(program, window) {
  await program.waitForPage(window);
  await waitFor(
    () => program.evaluate(`return typeof window.__POMIZELL_IPC__?.invoke === "function"`, window),
    { what: `the bridge in ${window}` },
  );
}

const invoke = async (program, command, args, window = "main") =>
  (await bridgeReady(program, window)) ??
  program.evaluate(
    `try { return { value: await window.__POMIZELL_IPC__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}) }; }
     catch (error) { return { error: typeof error === "string" ? error : String(error) }; }`,
    window,
  );

// Where the window's frame stands: the content's place less the frame's left and top extents.
async function framePosition(id) {
  const extents = await x("xprop", "-id", id, "_NET_FRAME_EXTENTS");
  const [left, , top] = (/= (\d+), (\d+), (\d+)/.exec(extents) ?? [0, 0, 0, 0])
    .slice(1)
    .map(Number);
  const { x: contentX, y: contentY } = await geometry(id);
  return { x: contentX - left, y: contentY - top };
}

let program;
after(async () => {
  await program?.stop();
});

test("a sticky note opens, closes as closed, reopens in its place and returns at the next start", async () => {
  program = await Program.start();
  await program.waitForPage();

  // Opens with its size and title, framed, and is stored as open.
  assert.deepEqual(
    await invoke(program, "open_sticky_note", { noteId: "e2e-1", alwaysOnTop: false }),
    {
      value: null,
    },
  );
  const id = await findWindow("포미 메모");
  const opened = await geometry(id);
  assert.equal(opened.width, 300);
  assert.equal(opened.height, 280);
  assert.match(await x("xprop", "-id", id, "_NET_FRAME_EXTENTS"), /= \d+, \d+, [1-9]\d*/);
  await waitFor(() => stored("sticky-e2e-1")?.open === true, { what: "the note stored as open" });

  // A bad note id is refused with its text.
  assert.deepEqual(
    await invoke(program, "open_sticky_note", { noteId: "a_1", alwaysOnTop: false }),
    {
      error: "메모 번호가 올바르지 않아요.",
    },
  );

  // Moved, then closed from its page: stored with open false at the new place.
  // The window manager moves the frame when it gets to it: compare the stored place with where
  // the frame stands at each look, once it has left where it opened.
  const before = await framePosition(id);
  await x("xdotool", "windowmove", id, "120", "140");
  await waitFor(
    async () => {
      const place = await framePosition(id);
      const saved = stored("sticky-e2e-1");
      return (
        (place.x !== before.x || place.y !== before.y) &&
        saved?.x === place.x &&
        saved?.y === place.y
      );
    },
    { what: "the move to be saved" },
  );
  const moved = stored("sticky-e2e-1");
  await program.waitForPage("sticky-e2e-1");
  assert.deepEqual(await invoke(program, "close_current_window", {}, "sticky-e2e-1"), {
    value: null,
  });
  await waitFor(async () => !(await program.windows()).some((w) => w.label === "sticky-e2e-1"), {
    what: "the note to close",
  });
  // The save is written on the host's layout writer, just after the close.
  await waitFor(() => stored("sticky-e2e-1")?.open === false, {
    what: "the note stored as closed",
  });

  // Reopened: at its stored place, open again.
  assert.deepEqual(
    await invoke(program, "open_sticky_note", { noteId: "e2e-1", alwaysOnTop: false }),
    {
      value: null,
    },
  );
  const reopenedId = await findWindow("포미 메모");
  await waitFor(
    async () => {
      const now = await framePosition(reopenedId);
      return now.x === moved.x && now.y === moved.y;
    },
    { what: "the note at its stored place" },
  );
  await waitFor(() => stored("sticky-e2e-1")?.open === true, { what: "the note stored as open" });

  // Open at exit: it comes back at the next start.
  await program.stop();
  program = await Program.start();
  await program.waitForPage();
  await waitFor(
    async () => (await program.windows()).some((w) => w.label === "sticky-e2e-1" && w.visible),
    {
      what: "the note to come back",
    },
  );
});

// What the note's window draws: the sticky-note view of its id.
const drawnNote = (program, label) =>
  program
    .evaluate(`return document.querySelector("main.sticky-note")?.dataset.noteId ?? null`, label)
    .catch(() => null);

// The marks of the local page queue for `page` since the first `since` marks of the trace.
async function pageMarks(program, page, since) {
  return (await program.trace())
    .slice(since)
    .filter((mark) => mark.startsWith("local page ") && mark.endsWith(` ${page}`))
    .map((mark) => mark.slice("local page ".length, -page.length - 1));
}

const given = (marks) => marks.filter((mark) => mark === "given up").length;

test("a note whose page is given up holds up no other note, is loaded again at once and at its next show, and stays open", async () => {
  program ??= await Program.start();
  await program.waitForPage();
  // Both attempts at the stuck note's page stay unanswered, twice over.
  await program.control.request({ op: "hold-page-loads", window: "sticky-stuck", count: 4 });
  const since = (await program.trace()).length;
  for (const noteId of ["stuck", "e2e-2", "e2e-3"]) {
    assert.deepEqual(await invoke(program, "open_sticky_note", { noteId, alwaysOnTop: false }), {
      value: null,
    });
  }
  for (const noteId of ["e2e-2", "e2e-3"]) {
    await waitFor(async () => (await drawnNote(program, `sticky-${noteId}`)) === noteId, {
      timeout: 20000,
      what: `the note ${noteId} to draw`,
    });
  }
  await screenshot("sticky-notes-past-a-stuck-page");

  // Given up once, loaded again at once by its watchdog; given up again, it waits for its next
  // show, still open and stored so.
  const stuckPage = "pomizell://localhost/index.html#sticky/stuck";
  await waitFor(async () => given(await pageMarks(program, stuckPage, since)) === 2, {
    timeout: 60000,
    what: "the stuck note's page given up twice",
  });
  await sleep(10000); // more than the watchdog's interval: it loads nothing more by itself
  assert.deepEqual(await pageMarks(program, stuckPage, since), [
    ...["load", "timed out", "load again", "timed out", "given up"],
    ...["load", "timed out", "load again", "timed out", "given up"],
  ]);
  assert.ok(
    (await program.windows()).some((w) => w.label === "sticky-stuck" && w.visible),
    "the stuck note is still out",
  );
  assert.equal(stored("sticky-stuck").open, true);
  for (const noteId of ["e2e-2", "e2e-3"]) {
    assert.equal(await drawnNote(program, `sticky-${noteId}`), noteId);
  }

  // Shown again from the memo pad: its page loads.
  assert.deepEqual(
    await invoke(program, "open_sticky_note", { noteId: "stuck", alwaysOnTop: false }),
    { value: null },
  );
  await waitFor(async () => (await drawnNote(program, "sticky-stuck")) === "stuck", {
    timeout: 20000,
    what: "the stuck note to draw",
  });
  assert.equal(stored("sticky-stuck").open, true);

  // Open at exit, it comes back at the next start.
  await program.stop();
  program = await Program.start();
  await program.waitForPage();
  await waitFor(async () => (await drawnNote(program, "sticky-stuck")) === "stuck", {
    timeout: 20000,
    what: "the stuck note back at the next start",
  });
});

test("the main page given up after its web process ended loads again when the window is shown again", async () => {
  program ??= await Program.start();
  await program.waitForPage();
  const [web] = webProcesses(program.process.pid);
  assert.ok(web, "the main window's web process");
  await program.control.request({ op: "hold-page-loads", window: "main", count: 2 });
  const since = (await program.trace()).length;
  process.kill(web, "SIGKILL");
  const mainPage = "pomizell://localhost/index.html";
  await waitFor(async () => given(await pageMarks(program, mainPage, since)) === 1, {
    timeout: 30000,
    what: "the main page given up",
  });

  // A start from the desktop's menu hands over: the first shows its window, and its page loads.
  const again = spawn(process.env.POMIZELL_E2E_BINARY, [], { stdio: "ignore" });
  const exit = await new Promise((resolve) =>
    again.once("exit", (code, signal) => resolve({ code, signal })),
  );
  assert.deepEqual(exit, { code: 0, signal: null });
  await program.waitForWidget();
  assert.deepEqual((await pageMarks(program, mainPage, since)).slice(-2), ["given up", "load"]);
});
