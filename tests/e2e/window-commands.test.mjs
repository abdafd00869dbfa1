// The window and link commands and the access code's keyring, seen from outside the program: X
// properties of its window, its layout file, the session's URL handler and the Secret Service.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import {
  Program,
  findWindow,
  keyringCode,
  settings,
  sleep,
  waitFor,
  x,
} from "./support/harness.mjs";
import { UrlHandler } from "../peers/url-handler.mjs";

const run = promisify(execFile);
const settingsKey = "pomizell-desktop:settings:v1";
const layoutFile = () =>
  join(process.env.XDG_DATA_HOME, settings.applicationIdentifier, "window-layouts.json");

let handler;
let program;
let windowId;

// The page makes its start-up calls (opacity and always-on-top from its settings) in effects after
// its first render, which may come late on a busy machine. React runs those effects before it
// handles any later change, so the title bar's opacity slider, moved as a person would, tells when
// they have reached the host: once the window shows the slider's value. It is put back to fully
// opaque, where the tests below start.
async function startProgram() {
  const started = await Program.start();
  await started.waitForPage();
  windowId = await findWindow("포미젤");
  for (const [opacity, alpha] of [
    [0.6, 153],
    [1, 255],
  ]) {
    await waitFor(
      () =>
        started.evaluate(`
          const slider = document.querySelector('.opacity-control input[type="range"]');
          if (!slider) return false;
          const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
          setValue.call(slider, "${opacity}");
          slider.dispatchEvent(new Event("input", { bubbles: true }));
          return true;`),
      { what: "the title bar's opacity slider" },
    );
    await waitForWindowOpacity(alpha, `the slider at ${opacity}`);
  }
  return started;
}

before(async () => {
  handler = UrlHandler.register();
  program = await startProgram();
});

after(async () => {
  await program?.stop();
  handler?.unregister();
});

// Calls a command or facility from the main window's page: {value} or {error: its text}.
function invoke(command, args) {
  return program.evaluate(`
    try {
      const value = await window.__POMIZELL_IPC__.invoke(${JSON.stringify(command)}${args === undefined ? "" : `, ${JSON.stringify(args)}`});
      return { value: value ?? null };
    } catch (error) {
      return { error: typeof error === "string" ? error : String(error?.message ?? error) };
    }`);
}

async function property(name) {
  return (await x("xprop", "-id", windowId, name)).trim();
}

// The opacity a compositor would give the window, 0..1: the window manager's
// _NET_WM_WINDOW_OPACITY (1 when absent) times the highest alpha of the window's own pixels. The
// main window has an RGBA visual, and for such a window GTK applies its opacity to what it paints
// instead of setting the property; either way shows here, and both at once would too.
async function windowOpacity() {
  const text = await property("_NET_WM_WINDOW_OPACITY");
  const value = /= (\d+)/.exec(text)?.[1];
  const managerOpacity = value === undefined ? 1 : Number(value) / 0xffffffff;
  return managerOpacity * (highestPixelAlpha(await windowImage()) / 255);
}

async function windowImage() {
  const { stdout } = await run("xwd", ["-silent", "-id", windowId], {
    encoding: "buffer",
    maxBuffer: 1 << 26,
  });
  return stdout;
}

// An XWD dump of a 32-bit window: a big-endian header, a colour table, then the pixels.
function highestPixelAlpha(dump) {
  const field = (index) => dump.readUInt32BE(index * 4);
  const [headerSize, depth, width, height] = [field(0), field(3), field(4), field(5)];
  const [lsbFirst, bitsPerPixel, bytesPerLine, colours] = [
    field(7) === 0,
    field(11),
    field(12),
    field(19),
  ];
  if (depth !== 32 || bitsPerPixel !== 32) return 255;
  const pixels = headerSize + colours * 12;
  let highest = 0;
  for (let row = 0; row < height; row++) {
    for (let column = 0; column < width; column++) {
      const at = pixels + row * bytesPerLine + column * 4;
      highest = Math.max(highest, dump[lsbFirst ? at + 3 : at]);
    }
  }
  return highest;
}

// Waits until the window shows `alpha` of 255, as a compositor would.
async function waitForWindowOpacity(alpha, after) {
  let shown;
  const deadline = Date.now() + 5000;
  while (Math.abs((shown = await windowOpacity()) - alpha / 255) >= 0.5 / 255) {
    assert.ok(
      Date.now() < deadline,
      `after ${after} the window shows ${shown * 255}/255, not ${alpha}/255`,
    );
    await sleep(100);
  }
}

test("the opacity setting changes the window's opacity as seen from outside", async () => {
  // [asked, the alpha it gives]; 255 means fully opaque again.
  const steps = [
    [0.5, 128],
    [0.2, 89],
    [0.95, 242],
    [1.0, 255],
    [0.7, 179],
    [0.999, 255],
    [0, 89],
    [2.0, 255],
  ];
  for (const [opacity, alpha] of steps) {
    assert.deepEqual(await invoke("set_window_opacity", { opacity }), { value: null });
    await waitForWindowOpacity(alpha, `set_window_opacity(${opacity})`);
  }
  const opaque = await property("_NET_WM_WINDOW_OPACITY");
  assert.ok(/not found/.test(opaque) || /= 4294967295$/.test(opaque), opaque);
});

function storedLayout() {
  return JSON.parse(readFileSync(layoutFile(), "utf8")).windows.main;
}

test("always-on-top off clears _NET_WM_STATE_ABOVE and is written to the layout file", async () => {
  for (const enabled of [false, true]) {
    assert.deepEqual(await invoke("set_current_window_always_on_top", { enabled }), {
      value: null,
    });
    await waitFor(
      async () => /_NET_WM_STATE_ABOVE/.test(await property("_NET_WM_STATE")) === enabled,
      {
        timeout: 5000,
        what: `_NET_WM_STATE_ABOVE ${enabled ? "set" : "cleared"}`,
      },
    );
    const layout = storedLayout();
    assert.equal(layout.alwaysOnTop, enabled);
    assert.equal(layout.open, true);
  }
});

test("allowed links reach the session's URL handler, refused ones nothing", async () => {
  const refused = [
    [
      "open_external_url",
      { url: "http://video.example/watch" },
      "안전하지 않은 링크는 열 수 없어요.",
    ],
    ["open_link_window", { url: "https://evil.example/" }, "안전하지 않은 링크는 열 수 없어요."],
    ["open_external_url", { url: "https://video.example./" }, "안전하지 않은 링크는 열 수 없어요."],
    [
      "open_external_url",
      { url: "https://m.video.example/" },
      "안전하지 않은 링크는 열 수 없어요.",
    ],
    ["open_link_window", { url: "/pomizell" }, "열 주소가 올바르지 않아요."],
  ];
  for (const [command, args, error] of refused) {
    assert.deepEqual(await invoke(command, args), { error }, `${command} ${args.url}`);
  }
  const allowed = [
    ["open_external_url", { url: "https://V.VIDEO.EXAMPLE/Watch?v=1#t" }],
    ["open_link_window", { url: "https://user@www.orilune.example:8443/games/firefly" }],
    ["open_game_window", undefined],
  ];
  for (const [command, args] of allowed) {
    assert.deepEqual(await invoke(command, args), { value: null }, command);
  }
  const expected = [
    "https://v.video.example/Watch?v=1#t",
    "https://user@www.orilune.example:8443/games/firefly",
    `${settings.serverOrigin}/pomizell`,
  ];
  await waitFor(() => handler.links().length >= expected.length, { what: "the handler's links" });
  // Launches run side by side, so the order in the file is free; late extras would show here.
  await sleep(500);
  assert.deepEqual(handler.links().sort(), [...expected].sort());
});

function webStorageText() {
  return program.evaluate(`
    const all = {};
    for (const storage of [localStorage, sessionStorage]) {
      for (let i = 0; i < storage.length; i++) all[storage.key(i)] = storage.getItem(storage.key(i));
    }
    return JSON.stringify(all);`);
}

test("the access code goes to the keyring, not to web storage", async () => {
  const code = "482913";
  assert.deepEqual(await invoke("shell:secret/set_access_code", { code }), { value: null });
  assert.equal(await keyringCode(), code);
  assert.deepEqual(await invoke("shell:secret/get_access_code"), { value: code });
  assert.ok(!(await webStorageText()).includes(code));

  assert.deepEqual(await invoke("shell:secret/clear_access_code"), { value: null });
  assert.equal(await keyringCode(), null);
  assert.deepEqual(await invoke("shell:secret/get_access_code"), { value: null });
});

test("a code in an old settings record moves to the keyring and leaves web storage", async () => {
  const code = "135790";
  await program.evaluate(`
    const record = JSON.parse(localStorage.getItem("${settingsKey}"));
    localStorage.setItem("${settingsKey}", JSON.stringify({ ...record, messageAccessCode: "${code}" }));
    return null;`);
  await program.stop();
  program = await startProgram();
  await waitFor(async () => (await keyringCode()) === code, { what: "the code in the keyring" });
  await waitFor(async () => !(await webStorageText()).includes(code), {
    what: "the record without the code",
  });
  const record = JSON.parse(
    await program.evaluate(`return localStorage.getItem("${settingsKey}")`),
  );
  assert.ok(!("messageAccessCode" in record));
  assert.deepEqual(await invoke("shell:secret/clear_access_code"), { value: null });
});
