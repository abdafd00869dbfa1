// Korean that the desktop draws outside the page, with the system's fonts: the tray icon's
// tooltip (drawn by GTK for the legacy tray of older panels) and a sticky note's title in the
// window manager's frame. A system font must cover every character of them, or they show as
// boxes; the screenshots show them as a user sees them.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { Program, findWindow, geometry, screenshot, waitFor, x } from "./support/harness.mjs";

const run = promisify(execFile);
const trayTooltip = "포미젤";
const stickyTitle = "포미 메모";

let tray;
let program;

before(async () => {
  // An XEmbed tray, as older panels have; with no StatusNotifier watcher the program uses it.
  tray = spawn("trayer", ["--edge", "bottom", "--align", "right", "--height", "32"], {
    stdio: "ignore",
  });
  program = await Program.start();
  await program.waitForPage();
});

after(async () => {
  await program?.stop();
  tray?.kill();
});

test("a system font covers every character of the tooltip and the note's title", async () => {
  for (const text of [trayTooltip, stickyTitle]) {
    const points = [...text.replaceAll(" ", "")].map((c) => c.codePointAt(0).toString(16));
    const { stdout } = await run("fc-list", [`:charset=${points.join(" ")}`, "family"]);
    assert.notEqual(stdout.trim(), "", `no installed font draws ${text}`);
  }
});

// The tray icon: the program's small window embedded in the tray.
async function trayIcon() {
  return waitFor(
    async () => {
      const ids = (await x("xdotool", "search", "--onlyvisible", "--name", `^${trayTooltip}$`))
        .trim()
        .split("\n");
      for (const id of ids) {
        const place = await geometry(id);
        if (place.width <= 64 && place.height <= 64) return place;
      }
      return null;
    },
    { what: "the tray icon" },
  );
}

test("the tray icon's tooltip shows the program's Korean name", async () => {
  const icon = await trayIcon();
  // Hovering: the pointer comes in and moves a little, as a hand does.
  await x("xdotool", "mousemove", String(icon.x + 8), String(icon.y + 8));
  await x("xdotool", "mousemove", String(icon.x + 12), String(icon.y + 10));
  const tooltip = await waitFor(
    async () => {
      for (const id of (await x("xdotool", "search", "--onlyvisible", "--name", ".")).split("\n")) {
        if (!id) continue;
        const type = await x("xprop", "-id", id, "_NET_WM_WINDOW_TYPE").catch(() => "");
        if (type.includes("_NET_WM_WINDOW_TYPE_TOOLTIP")) return geometry(id);
      }
      return null;
    },
    { what: "the tooltip" },
  );
  // The tooltip and the icon under it, from the screen.
  const left = Math.max(0, Math.min(tooltip.x, icon.x) - 8);
  const top = Math.max(0, tooltip.y - 8);
  const right = Math.max(tooltip.x + tooltip.width, icon.x + icon.width) + 8;
  const bottom = icon.y + icon.height + 8;
  await screenshot("tray-tooltip", "root", {
    crop: { x: left, y: top, width: right - left, height: bottom - top },
  });
});

test("a sticky note's window title is drawn in Korean in its frame", async () => {
  const label = "sticky-desktop-text";
  await program.evaluate(`
    await window.__POMIZELL_IPC__.invoke("open_sticky_note", { noteId: "desktop-text", alwaysOnTop: false });
    return null;`);
  const id = await findWindow(stickyTitle);
  await program.waitForPage(label);
  await waitFor(() => program.evaluate(`return !!document.querySelector(".sticky-note")`, label), {
    what: "the note's page",
  });
  await program.evaluate(
    "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return null;",
    label,
  );
  // The widget stays above other windows; out of the way, it shows the note whole.
  await program.evaluate(
    `await window.__POMIZELL_IPC__.invoke("close_current_window"); return null;`,
  );
  await waitFor(async () => !(await program.windows()).find((w) => w.label === "main").visible, {
    what: "the widget hidden",
  });
  // The frame around the window, from the screen: the window manager draws the title there.
  const extents = await x("xprop", "-id", id, "_NET_FRAME_EXTENTS");
  const [left, right, top, bottom] = /= (\d+), (\d+), (\d+), (\d+)/
    .exec(extents)
    .slice(1)
    .map(Number);
  const content = await geometry(id);
  await screenshot("sticky-note-frame", "root", {
    crop: {
      x: content.x - left,
      y: content.y - top,
      width: content.width + left + right,
      height: content.height + top + bottom,
    },
  });
});
