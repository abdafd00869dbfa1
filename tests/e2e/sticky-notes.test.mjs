import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";

import {
  Program,
  findWindow,
  geometry,
  screenshot,
  settings,
  waitFor,
  x,
} from "./support/harness.mjs";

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

test("a note whose page never loads holds up no other note and is removed by its watchdog", async () => {
  program ??= await Program.start();
  await program.waitForPage();
  // Both attempts at the stuck note's page stay unanswered.
  await program.control.request({ op: "hold-page-loads", window: "sticky-stuck", count: 2 });
  const since = (await program.trace()).length;
  const opened = Date.now();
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

  await waitFor(async () => !(await program.windows()).some((w) => w.label === "sticky-stuck"), {
    timeout: 40000,
    what: "the watchdog to remove the stuck note",
  });
  assert.ok(Date.now() - opened >= 16000, "not before its page was given up");
  assert.equal(stored("sticky-stuck").open, false);
  const stuckPage = "pomizell://localhost/index.html#sticky/stuck";
  const marks = (await program.trace())
    .slice(since)
    .filter((mark) => mark.startsWith("local page ") && mark.endsWith(stuckPage))
    .map((mark) => mark.slice("local page ".length, -stuckPage.length - 1));
  assert.deepEqual(marks, ["load", "timed out", "load again", "timed out", "given up"]);
  for (const noteId of ["e2e-2", "e2e-3"]) {
    assert.equal(await drawnNote(program, `sticky-${noteId}`), noteId);
  }
});
