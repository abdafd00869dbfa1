// The reply window against the fake game server under the server origin's own name: the code
// reaches the reply page's main frame only, never a sub-frame or another origin, and a page that
// never finishes loading is removed by the load watchdog.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, beforeEach, test } from "node:test";

import { Program, settings, sleep, waitFor } from "./harness.mjs";
import { ServerSession, serverHost } from "./server-session.mjs";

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

before(async () => {
  session = await ServerSession.start();
  program = await Program.start({ launcher: session.launcher });
  await program.waitForPage();
});

after(async () => {
  await program?.stop();
  await session?.stop();
});

beforeEach(() => session.reset());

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

test("after a redirect to another origin the code is not set", async () => {
  await session.addRoutes([
    replyRoute({
      status: 302,
      headers: { Location: `https://www.${serverHost}/elsewhere` },
      body: "",
    }),
    { method: "GET", path: "/elsewhere", headers: html, body: replyPage },
    frameRoute,
  ]);
  assert.deepEqual(await openReply("123456"), { value: null });
  await waitFor(
    async () =>
      (await replyWindow())?.visible &&
      (await program.evaluate(`return location.origin`, label)) === `https://www.${serverHost}`,
    { what: "the redirected reply page" },
  );
  const seen = await program.evaluate(
    `return { type: typeof window.__POMIZELL_DESKTOP_REPLY_CODE__, seenAtStart: window.seenAtStart }`,
    label,
  );
  assert.deepEqual(seen, { type: "undefined", seenAtStart: null });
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
