// The reply window against the fake game server under the server origin's own name: the code
// reaches the reply page's main frame only, never a sub-frame or another origin; the page may take
// the window to another https origin (not to plain http), where a click elsewhere goes to the URL
// opener; the program's own page is not served to it; and a page that never finishes loading is
// removed by the load watchdog.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, beforeEach, test } from "node:test";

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
import { ServerSession, serverHost } from "./support/server-session.mjs";
import { UrlHandler } from "../peers/url-handler.mjs";

const label = "pomizell-reply";
const layoutFile = join(
  process.env.XDG_DATA_HOME,
  settings.applicationIdentifier,
  "window-layouts.json",
);
const html = { "Content-Type": "text/html; charset=utf-8" };

// What a document sees of the code at its start, and what its sub-frame reports.
const replyPage = `<!doctype html><html><head><title>reply</title><script>
  window.seenAtStart = window.__POMIZELL_DESKTOP_REPLY_CODE__ ?? null;
  window.frameSaw = "pending";
  addEventListener("message", (event) => { window.frameSaw = event.data; });
</script></head><body><iframe src="/pomizell/frame"></iframe></body></html>`;
const framePage = `<!doctype html><script>
  parent.postMessage(typeof window.__POMIZELL_DESKTOP_REPLY_CODE__, "*");
</script>`;
const replyRoute = (extra) => ({
  method: "GET",
  path: "/pomizell",
  query: "desktopReply=1",
  headers: html,
  body: replyPage,
  ...extra,
});
const frameRoute = { method: "GET", path: "/pomizell/frame", headers: html, body: framePage };

let session;
let program;
let handler;

before(async () => {
  handler = UrlHandler.register();
  session = await ServerSession.start();
  program = await Program.start({ launcher: session.launcher });
  await program.waitForPage();
});

after(async () => {
  await program?.stop();
  await session?.stop();
  handler?.unregister();
});

beforeEach(async () => {
  await session.reset();
  handler.clear();
});

// Watchdogs look at the label, so an earlier window's watchdog would judge a later window.
let lastOpened = 0;
const earlierWatchdogsDone = () => sleep(Math.max(0, lastOpened + 8500 - Date.now()));

function openReply(accessCode) {
  lastOpened = Date.now();
  return program.evaluate(`
    try {
      return { value: await window.__POMIZELL_IPC__.invoke("open_reply_window", { accessCode: ${JSON.stringify(accessCode)} }) };
    } catch (error) {
      return { error: typeof error === "string" ? error : String(error?.message ?? error) };
    }`);
}

const replyWindow = async () => (await program.windows()).find((w) => w.label === label);

test("a code that is not six digits opens nothing", async () => {
  assert.deepEqual(await openReply("12345"), { error: "답장 확인 암호는 숫자 6자리여야 해요." });
  assert.equal(await replyWindow(), undefined);
});

test("the reply page's main frame reads the code; its sub-frame and the shell's bridge are absent", async () => {
  await session.addRoutes([replyRoute(), frameRoute]);
  assert.deepEqual(await openReply("012345"), { value: null });
  await waitFor(async () => (await replyWindow())?.visible, { what: "the reply window to show" });
  await waitFor(() => program.evaluate(`return window.frameSaw !== "pending"`, label), {
    what: "the sub-frame's report",
  });
  const seen = await program.evaluate(
    `const before = window.__POMIZELL_DESKTOP_REPLY_CODE__;
     try { window.__POMIZELL_DESKTOP_REPLY_CODE__ = "999999"; } catch {}
     return {
       origin: location.origin,
       code: before,
       seenAtStart: window.seenAtStart,
       afterWrite: window.__POMIZELL_DESKTOP_REPLY_CODE__,
       frameSaw: window.frameSaw,
       bridge: typeof window.__POMIZELL_IPC__,
       handler: typeof window.webkit?.messageHandlers?.pomizell,
     };`,
    label,
  );
  assert.deepEqual(seen, {
    origin: `https://${serverHost}`,
    code: "012345",
    seenAtStart: "012345",
    afterWrite: "012345",
    frameSaw: "undefined",
    bridge: "undefined",
    handler: "undefined",
  });
});

// A page of another origin, telling what it saw of the code at its start.
const otherOriginPage = `<!doctype html><title>elsewhere</title><script>
  window.seenAtStart = window.__POMIZELL_DESKTOP_REPLY_CODE__ ?? null;
</script><h1 style="font-size:64px">another origin</h1>`;

test("a redirect or the page's script takes the window to another https origin, without the code", async () => {
  const elsewhere = `https://www.${serverHost}/elsewhere`;
  const ways = [
    ["a redirect", replyRoute({ status: 302, headers: { Location: elsewhere }, body: "" })],
    [
      "the page's script",
      replyRoute({ body: `<script>location.href = ${JSON.stringify(elsewhere)};</script>` }),
    ],
  ];
  for (const [way, route] of ways) {
    await session.reset();
    await session.addRoutes([
      route,
      { method: "GET", path: "/elsewhere", headers: html, body: otherOriginPage },
    ]);
    // A watchdog goes by the label: one of an earlier window would judge this one.
    await earlierWatchdogsDone();
    const since = (await program.trace()).length;
    assert.deepEqual(await openReply("123456"), { value: null }, way);
    await program.waitForNavigation("allowed", elsewhere, since);
    await waitFor(async () => (await replyWindow())?.visible, { what: `${way}: the window` });
    const shown = async () => (await program.evaluate(`return location.href`, label)) === elsewhere;
    await waitFor(shown, { what: `${way}: the other origin's page` });
    await program.waitForPage(label);
    const seen = await program.evaluate(
      `return {
         origin: location.origin,
         title: document.title,
         seenAtStart: window.seenAtStart,
         code: typeof window.__POMIZELL_DESKTOP_REPLY_CODE__,
         bridge: typeof window.__POMIZELL_IPC__,
         handler: typeof window.webkit?.messageHandlers?.pomizell,
       };`,
      label,
    );
    assert.deepEqual(
      seen,
      {
        origin: `https://www.${serverHost}`,
        title: "elsewhere",
        seenAtStart: null,
        code: "undefined",
        bridge: "undefined",
        handler: "undefined",
      },
      way,
    );
    const hosts = (await session.log()).map((entry) => `${entry.headers.host}${entry.path}`);
    assert.ok(hosts.includes(`www.${serverHost}/elsewhere`), `${way}: ${hosts.join(", ")}`);
  }
  await screenshot("reply-window-other-origin", await findWindow("포미의 답장"));
  assert.deepEqual(handler.links(), []);
});

test("a redirect to plain http is refused", async () => {
  const plain = `http://www.${serverHost}/elsewhere`;
  await session.addRoutes([
    replyRoute({ status: 302, headers: { Location: plain }, body: "" }),
    { method: "GET", path: "/elsewhere", headers: html, body: otherOriginPage },
  ]);
  await earlierWatchdogsDone();
  const since = (await program.trace()).length;
  assert.deepEqual(await openReply("123456"), { value: null });
  await program.waitForNavigation("refused", plain, since);
  const href = await program.evaluate(`return location.href`, label).catch(() => "gone");
  assert.notEqual(href, plain);
  const paths = (await session.log()).map((entry) => entry.path);
  assert.ok(paths.includes("/pomizell"), paths.join(", "));
  assert.ok(!paths.includes("/elsewhere"), paths.join(", "));
  assert.deepEqual(handler.links(), []);
});

// A page of links that fill the whole window, so that a click anywhere follows the link.
const linkPage = (href) =>
  `<!doctype html><title>reply</title><a href="${href}" style="position:fixed;inset:0;display:block">${href}</a>`;

// Near its left edge: the main widget stays on top in the middle of the screen.
async function clickTheReplyWindow() {
  const id = await findWindow("포미의 답장");
  const { height } = await geometry(id);
  await x("xdotool", "mousemove", "--window", id, "40", String(height >> 1), "click", "1");
}

test("the reply window follows links within the server; a link elsewhere goes to the opener", async () => {
  const next = `https://${serverHost}/pomizell/next`;
  const away = "https://elsewhere.example/away";
  await session.addRoutes([
    replyRoute({ body: linkPage("/pomizell/next") }),
    { method: "GET", path: "/pomizell/next", headers: html, body: linkPage(away) },
  ]);
  // The windows of the test before never showed: their watchdogs would remove this one.
  await earlierWatchdogsDone();
  assert.deepEqual(await openReply("123456"), { value: null });
  await waitFor(async () => (await replyWindow())?.visible, { what: "the reply window to show" });
  await program.waitForPage(label);

  let since = (await program.trace()).length;
  await clickTheReplyWindow();
  await program.waitForNavigation("allowed", next, since);
  await waitFor(async () => (await program.evaluate(`return location.href`, label)) === next, {
    what: "the server's next page",
  });
  await program.waitForPage(label);

  since = (await program.trace()).length;
  await clickTheReplyWindow();
  await program.waitForNavigation("handed to the opener", away, since);
  await waitFor(() => handler.links().length > 0, { what: "the opener's link" });
  assert.deepEqual(handler.links(), [away]);
});

test("a page of the server can neither frame nor fetch the program's own page", async () => {
  const framingPage = `<!doctype html><title>reply</title><script>
    window.fetched = Promise.all(["pomizell://localhost/index.html?fetched", "pomizell://other/index.html"]
      .map((address) => fetch(address).then(() => "answered", () => "failed")));
  </script><iframe id="app" src="pomizell://localhost/index.html"></iframe>`;
  await session.addRoutes([replyRoute({ body: framingPage })]);
  await earlierWatchdogsDone();
  const since = (await program.trace()).length;
  assert.deepEqual(await openReply("123456"), { value: null });
  await waitFor(async () => (await replyWindow())?.visible, { what: "the reply window to show" });
  await program.waitForPage(label);
  const seen = await program.evaluate(
    `const frame = document.getElementById("app").contentDocument;
     return {
       fetched: await window.fetched,
       frame: frame ? { url: frame.URL, children: frame.body?.childElementCount ?? 0 } : "a document of another origin",
     };`,
    label,
  );
  assert.deepEqual(seen, {
    fetched: ["failed", "failed"],
    frame: { url: "about:blank", children: 0 },
  });
  // The frame went nowhere (the window's frames stay on the server) and the scheme refused the
  // fetches: nothing of the program's page was decoded for this window.
  const marks = (await program.trace()).slice(since);
  assert.deepEqual(
    marks.filter((mark) => /^(served|refused|navigation refused) /.test(mark)).sort(),
    [
      "navigation refused pomizell://localhost/index.html",
      "refused pomizell://localhost/index.html?fetched",
      "refused pomizell://other/index.html",
    ],
  );
});

test("a page that never finishes loading is removed after 8 s and stored as closed", async () => {
  await session.addRoutes([replyRoute({ bodyDelayMs: 30000 })]);
  await earlierWatchdogsDone();
  const opened = Date.now();
  assert.deepEqual(await openReply("123456"), { value: null });
  const hidden = await replyWindow();
  assert.equal(hidden?.visible, false, "hidden while its page loads");
  await waitFor(async () => (await replyWindow()) === undefined, {
    timeout: 15000,
    what: "the watchdog to remove the window",
  });
  assert.ok(Date.now() - opened >= 7500, "not before the 8 s are over");
  assert.ok(existsSync(layoutFile));
  assert.equal(JSON.parse(readFileSync(layoutFile, "utf8")).windows[label].open, false);
});
