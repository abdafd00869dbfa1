// The page's http_request through the real program to the fake game server under the server
// origin's own name (see server-session.mjs), and the refusals that never reach it.
import assert from "node:assert/strict";
import { after, before, beforeEach, test } from "node:test";

import { Program, settings } from "./support/harness.mjs";
import { ServerSession, serverHost } from "./support/server-session.mjs";

const origin = settings.serverOrigin;
const refusedText = "허용되지 않은 서버 요청이에요.";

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

// Calls http_request from the main window's page; answers {value} or {error: the rejection text}.
function relay(request) {
  return program.evaluate(`
    try {
      return { value: await window.__POMIZELL_IPC__.invoke("http_request", { request: ${JSON.stringify(request)} }) };
    } catch (error) {
      return { error: typeof error === "string" ? error : String(error?.message ?? error) };
    }`);
}

// Paths that the page's own pollers never call, so the log holds only this test's requests.
const answers = [
  {
    name: "a JSON answer",
    route: { method: "GET", path: "/api/pomizell/desktop-alerts", json: { announcement: "공지" } },
    response: {
      status: 200,
      body: '{"announcement":"공지"}',
      contentType: "application/json; charset=utf-8",
    },
  },
  {
    name: "a 404 with a text body resolves",
    route: {
      method: "GET",
      path: "/api/pomizell/desktop-release",
      status: 404,
      headers: { "Content-Type": "text/plain" },
      body: "없어요",
    },
    response: { status: 404, body: "없어요", contentType: "text/plain" },
  },
  {
    name: "a 302 comes back as it is, not followed",
    route: {
      method: "GET",
      path: "/api/onair",
      status: 302,
      headers: { Location: "/moved-here" },
    },
    response: { status: 302, body: "", contentType: "" },
  },
];

for (const { name, route, response } of answers) {
  test(`http_request reaches the server: ${name}`, async () => {
    await session.addRoutes([route]);
    const url = origin + route.path;
    const answer = await relay({ method: "GET", url, body: null });
    assert.deepEqual(answer, { value: { ...response, finalUrl: url } });
    const paths = (await session.log()).map((entry) => entry.path);
    assert.equal(paths.filter((path) => path === route.path).length, 1);
    assert.ok(!paths.includes("/moved-here"), "the redirect was followed");
  });
}

test("a relayed POST carries the host's headers and the body with sorted keys", async () => {
  await session.addRoutes([{ method: "POST", path: "/api/pomizell/messages", json: { ok: true } }]);
  const url = `${origin}/api/pomizell/messages`;
  const answer = await relay({ method: "POST", url, body: { text: "안녕", code: "123456" } });
  assert.equal(answer.value?.status, 200, JSON.stringify(answer));
  const sent = (await session.log()).filter((entry) => entry.path === "/api/pomizell/messages");
  assert.equal(sent.length, 1);
  assert.equal(sent[0].body, '{"code":"123456","text":"안녕"}');
  assert.equal(sent[0].headers["content-type"], "application/json");
  assert.equal(sent[0].headers.accept, "application/json, application/xml, text/xml, */*");
  assert.equal(sent[0].headers["user-agent"], "PomizellDesktop/0.7.31");
  assert.equal(sent[0].headers.host, serverHost);
});

const refusals = [
  { name: "an empty query", url: `${origin}/api/pomizell/desktop-snapshot?`, error: refusedText },
  { name: "plain http", url: `http://${serverHost}/api/pomizell/bgm`, error: refusedText },
  { name: "the www host", url: `https://www.${serverHost}/api/pomizell/bgm`, error: refusedText },
  { name: "an unlisted path", url: `${origin}/api/pomizell/secret`, error: refusedText },
  { name: "no origin", url: "/api/pomizell/bgm", error: "요청 주소가 올바르지 않아요." },
  {
    name: "get in lower case",
    method: "get",
    url: `${origin}/api/pomizell/bgm`,
    error: "이 API에서 허용하지 않는 요청 방식이에요.",
  },
  {
    name: "a method with a space",
    method: "GE T",
    url: `${origin}/api/pomizell/bgm`,
    error: "지원하지 않는 요청 방식이에요.",
  },
];

test("disallowed requests are refused with their text and never reach the server", async () => {
  for (const { name, method = "GET", url, error } of refusals) {
    assert.deepEqual(await relay({ method, url, body: null }), { error }, name);
  }
  // Requests the page itself sends may arrive meanwhile; none of the refused ones may.
  const log = await session.log();
  const reached = log.filter(
    (entry) =>
      entry.url.endsWith("?") ||
      entry.path === "/api/pomizell/secret" ||
      entry.headers.host !== serverHost ||
      entry.method === "get",
  );
  assert.deepEqual(reached, []);
});
