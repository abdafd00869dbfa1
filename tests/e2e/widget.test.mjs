// The main widget in the real program against the fake game server: what a person sees at the
// window's default size, in the compact window and at each interface scale, and a desktop
// notification's click making its alert the one the bubble shows.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  Program,
  findWindow,
  geometry,
  notificationWindows,
  screenshot,
  sleep,
  waitFor,
  x,
} from "./support/harness.mjs";
import { NotificationTraffic } from "./support/notification-traffic.mjs";
import { ServerSession } from "./support/server-session.mjs";

let session;
let program;
let windowId;
let traffic;

// The page's view of the widget: which parts are drawn and what the bubble says.
function widgetState() {
  return program.evaluate(`
    const widget = document.querySelector("main.desktop-widget");
    const bubble = document.querySelector(".speech-bubble");
    const avatar = document.querySelector(".avatar");
    const scene = document.querySelector(".scene-background img");
    const dock = document.querySelector(".pixel-dock button");
    return {
      uiScale: widget?.dataset.uiScale ?? null,
      bubble: bubble?.textContent ?? null,
      bubbleKind: bubble?.dataset.kind ?? null,
      bubbleFont: bubble ? getComputedStyle(bubble).fontSize : null,
      avatarReady: avatar?.dataset.ready ?? null,
      sceneLoaded: !!scene && scene.complete && scene.naturalWidth > 0,
      dockFont: dock ? getComputedStyle(dock).fontSize : null,
      bubbleRow: widget ? getComputedStyle(widget).gridTemplateRows : null,
      size: [innerWidth, innerHeight],
    };`);
}

async function waitForWidget(what, check) {
  let last;
  return waitFor(
    async () => {
      last = await widgetState();
      return check(last) && last;
    },
    { what, timeout: 20000 },
  ).catch((error) => {
    throw new Error(`${error.message}; the widget was at ${JSON.stringify(last)}`);
  });
}

const roomAlerts = () =>
  program.evaluate(`
    const stored = JSON.parse(localStorage.getItem("pomizell.alert-history.v1") ?? "{}");
    return (stored.alerts ?? []).filter((a) => a.kind === "game_room").map((a) => a.id);`);

// The community answer of a mascot past its seventh day, on the machine's own clock.
function communityRoute() {
  const now = Date.now();
  return {
    method: "POST",
    path: "/api/pomizell/community",
    json: {
      serverNow: now,
      gameState: {
        equipped: {},
        cycleStartedAt: now - 8 * 86_400_000,
        clockOffsetMs: 0,
        backgroundId: "room",
        fullness: 80,
        pet: { name: "콩이", expedition: null },
      },
      backgroundCatalog: null,
    },
  };
}

// What the window shows once the page has painted its latest state.
async function shot(name) {
  await program.evaluate(
    "await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))); return true;",
  );
  await sleep(300);
  return screenshot(name, windowId);
}

before(async () => {
  // From before the start: the page notifies the room alerts itself before its reload below.
  traffic = await NotificationTraffic.start();
  session = await ServerSession.start();
  await session.addRoutes([communityRoute()]);
  program = await Program.start({ launcher: session.launcher });
  await program.waitForPage();
  windowId = await findWindow("포미젤");
  // Desktop notifications off from here on; the notifications of the alerts that came first are
  // closed where a test clicks one.
  await program.evaluate(`
    localStorage.setItem("pomizell-desktop:settings:v1", JSON.stringify({ notifications: false }));
    window.__reloading = true;
    location.reload();
    return true;`);
  // Until the reload commits, the page before it still answers as loaded.
  let page;
  await waitFor(
    async () => {
      page = await program
        .evaluate(
          "return { reloaded: !window.__reloading, href: location.href, state: document.readyState }",
        )
        .catch((error) => ({ reloaded: false, error: error.message }));
      return page.reloaded;
    },
    { what: "the page to reload" },
  ).catch(async (error) => {
    const navigations = (await program.trace()).filter((mark) =>
      /navigation|local page/.test(mark),
    );
    throw new Error(
      `${error.message}; the page: ${JSON.stringify(page)}; navigations: ${navigations.join(" | ")}; ` +
        `the program's errors: ${program.stderr.slice(-800)}`,
    );
  });
  await program.waitForPage();
  // The alert ids of the notification clicks the page heard, for a failure to tell how far a
  // click went.
  await program.evaluate(`
    window.__clicks = [];
    await window.__POMIZELL_IPC__.listen("desktop-notification-clicked", (id) => window.__clicks.push(id));
    return true;`);
});

after(async () => {
  await program?.stop();
  await session?.stop();
  traffic?.stop();
});

function sendNotification(alert) {
  return program.evaluate(`
    await window.__POMIZELL_IPC__.invoke("send_desktop_notification",
      ${JSON.stringify({ title: "오릴룬 새 게임방!", body: alert.body, alertId: alert.id })});
    return true;`);
}

test("the widget at 430 x 690 shows the scene, the mascot and a room alert in the bubble", async () => {
  assert.deepEqual(
    await geometry(windowId).then(({ width, height }) => [width, height]),
    [430, 690],
  );
  const state = await waitForWidget(
    "the mascot, the scene and a room alert",
    (s) => s.avatarReady === "true" && s.sceneLoaded && /새 게임방이 열렸어!/.test(s.bubble ?? ""),
  );
  assert.equal(state.uiScale, "1");
  assert.match(state.bubbleRow, /^30px 124(\.\d+)?px /);
  await shot("widget-430x690");
});

test("the mascot blinks with both eye layers switched in one step, never showing neither", async () => {
  await waitForWidget("the mascot", (s) => s.avatarReady === "true");
  // Every painted frame for a little more than one 5.6 s blink period: the open eyes' and the
  // closed eyes' opacities as the web view computes them.
  const frames = await program.evaluate(`
    const avatar = document.querySelector(".avatar");
    const open = document.querySelector(".avatar-eyes");
    const closed = document.querySelector(".blink-eyes");
    if (avatar?.dataset.blink !== "true" || !open || !closed) return null;
    const seen = new Set();
    const end = performance.now() + 6000;
    while (performance.now() < end) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      seen.add(getComputedStyle(open).opacity + "/" + getComputedStyle(closed).opacity);
    }
    return [...seen].sort();`);
  assert.deepEqual(frames, ["0/1", "1/0"]);
});

test("the compact window uses its smaller rows", async () => {
  await x("xdotool", "windowsize", windowId, "360", "560");
  const state = await waitForWidget("the compact layout", (s) => s.size[0] === 360);
  assert.equal(state.bubbleRow.split(" ")[1], "88px");
  assert.match(state.bubbleRow, / 62px$/);
  await shot("widget-compact-360x560");
  await x("xdotool", "windowsize", windowId, "430", "690");
  await waitForWidget("the default size again", (s) => s.size[0] === 430);
});

for (const [label, expected] of [
  ["85%", { uiScale: "0.85", dock: "7px", bubble: "10px" }],
  ["115%", { uiScale: "1.15", dock: "10px", bubble: "13px" }],
  ["100%", { uiScale: "1", dock: "9px", bubble: "12px" }],
]) {
  test(`the interface scale ${label} changes the font sizes`, async () => {
    await program.evaluate(`
      const settings = [...document.querySelectorAll(".pixel-dock button")].find(
        (button) => button.textContent.includes("설정"));
      settings.click();
      await new Promise((resolve) => setTimeout(resolve, 100));
      const option = [...document.querySelectorAll(".scale-options button")].find(
        (button) => button.textContent.trim() === ${JSON.stringify(label)});
      option.click();
      await new Promise((resolve) => setTimeout(resolve, 100));
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      return true;`);
    const state = await waitForWidget(
      `the scale ${label}`,
      (s) => s.uiScale === expected.uiScale && s.dockFont === expected.dock,
    );
    if (state.bubbleKind !== "clock") assert.equal(state.bubbleFont, expected.bubble);
    assert.equal(
      await program.evaluate(
        `return document.querySelector(".pixel-panel:not(.is-hidden)") === null`,
      ),
      true,
    );
    await shot(`widget-scale-${expected.uiScale}`);
  });
}

test("a desktop notification's click makes its alert the one shown", async () => {
  const ids = await waitFor(
    async () => {
      const found = await roomAlerts();
      return found.length >= 2 && found;
    },
    { what: "two room alerts" },
  );
  assert.ok(ids.length >= 2);
  const shownBefore = (await widgetState()).bubble;
  const rooms = await program.evaluate(`
    const stored = JSON.parse(localStorage.getItem("pomizell.alert-history.v1"));
    return stored.alerts
      .filter((a) => a.kind === "game_room" && a.readAt === null)
      .map((a) => ({ id: a.id, body: a.body, game: a.body.replace(" 새 게임방이 열렸어!", "") }));`);
  // Of two room alerts the bubble names the game of one; the notification is the other's.
  const shown = rooms.find((alert) => shownBefore.includes(alert.game));
  const other = rooms.find((alert) => !shownBefore.includes(alert.game));
  assert.ok(shown && other, `the shown alert and another (${shownBefore})`);
  await program.evaluate(`await window.__POMIZELL_IPC__.invoke("shell:window/hide"); return true;`);
  // The page before the reload notified both room alerts, and the server may still hold those.
  // Two notifications of the shown alert make that case certain: the server shows one and holds
  // the other unseen. Every notification shown so far is closed, so that the one clicked below is
  // this test's own.
  await sendNotification(shown);
  await sendNotification(shown);
  await traffic.closeAllShown();
  // A notification that an earlier test file's program left on screen goes when it expires.
  await waitFor(async () => (await notificationWindows()).length === 0, {
    timeout: 20000,
    what: "the screen to hold no notification",
  });
  await sendNotification(other);
  const bubble = await waitFor(async () => (await notificationWindows())[0], {
    what: "the notification on screen",
  });
  await x("xdotool", "mousemove", "--window", bubble, "60", "40", "click", "1");
  const state = await waitForWidget("the clicked alert in the bubble", (s) =>
    (s.bubble ?? "").includes(other.game),
  ).catch(async (error) => {
    const heard = await program.evaluate("return window.__clicks");
    const main = (await program.windowShown()) ? "shown" : "hidden";
    throw new Error(
      `${error.message}; clicked ${other.id}, the page heard ${JSON.stringify(heard)}, the main window ${main}`,
    );
  });
  assert.match(state.bubble, /새 게임방이 열렸어!/);
  await shot("widget-notification-click");
});
