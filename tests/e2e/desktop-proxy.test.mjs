// WebKit is handed the desktop's proxy setting by the host (its own processes never look it up):
// the reply window's page goes through the proxy that the environment or the GNOME settings name.
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { test } from "node:test";

import { Program, waitFor, x } from "./support/harness.mjs";
import { serverHost } from "./support/server-session.mjs";

// A proxy that notes the head of every request and answers nothing, or, with `challenge`, asks
// for credentials where a request brings none.
async function startProxy({ challenge = false } = {}) {
  const requests = [];
  const server = createServer((socket) => {
    socket.once("data", (data) => {
      const head = data.toString("latin1");
      requests.push(head);
      if (challenge && !/^Proxy-Authorization:/im.test(head)) {
        socket.end(
          'HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm="e2e"\r\nContent-Length: 0\r\n\r\n',
        );
      } else {
        socket.destroy();
      }
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { requests, port: server.address().port, close: () => server.close() };
}

// The host's own HTTP client (the relay, the update check) names itself; WebKit's tunnel does not.
const fromWebKit = (request) =>
  request.startsWith(`CONNECT ${serverHost}:443 HTTP/1.1\r\n`) &&
  !/^User-Agent: PomizellDesktop\//im.test(request);

const gsettings = (...args) => x("gsettings", ...args);
const setProxy = (child, key, value) =>
  gsettings("set", `org.gnome.system.proxy${child ? `.${child}` : ""}`, key, value);
// Set on a GNOME desktop, and nothing in the environment that would say otherwise.
const gnomeDesktop = { XDG_CURRENT_DESKTOP: "GNOME", https_proxy: "", HTTPS_PROXY: "" };
const resetGnomeProxy = () => gsettings("reset-recursively", "org.gnome.system.proxy");

// The user and password of the GNOME settings' http proxy: WebKit answers the proxy's challenge
// with them, on the https tunnels too, and nothing prints them.
const proxyUser = "e2e-user";
const proxyPassword = "e2e p@ss:word";
const proxyAuthorization = `Proxy-Authorization: Basic ${Buffer.from(
  `${proxyUser}:${proxyPassword}`,
).toString("base64")}\r\n`;

for (const [source, setUp, tearDown, tunnelNeeds] of [
  [
    "https_proxy in the environment",
    async (port) => ({ XDG_CURRENT_DESKTOP: "XFCE", https_proxy: `http://127.0.0.1:${port}` }),
    async () => {},
  ],
  [
    "the GNOME settings, manual mode",
    async (port) => {
      await setProxy("https", "host", "127.0.0.1");
      await setProxy("https", "port", String(port));
      await setProxy("", "mode", "manual");
      return gnomeDesktop;
    },
    resetGnomeProxy,
  ],
  [
    "the GNOME settings, manual mode with the http proxy alone and its password",
    async (port) => {
      await setProxy("http", "host", "127.0.0.1");
      await setProxy("http", "port", String(port));
      await setProxy("http", "use-authentication", "true");
      await setProxy("http", "authentication-user", proxyUser);
      await setProxy("http", "authentication-password", proxyPassword);
      await setProxy("", "mode", "manual");
      return gnomeDesktop;
    },
    resetGnomeProxy,
    (request) => request.includes(proxyAuthorization),
  ],
]) {
  test(`the reply page goes through the proxy of ${source}`, async () => {
    const proxy = await startProxy({ challenge: Boolean(tunnelNeeds) });
    let program;
    try {
      program = await Program.start({ env: await setUp(proxy.port) });
      await program.waitForPage();
      await program.evaluate(
        `await window.__POMIZELL_IPC__.invoke("open_reply_window", { accessCode: "012345" }); return null;`,
      );
      await waitFor(() => proxy.requests.some((r) => fromWebKit(r) && (tunnelNeeds?.(r) ?? true)), {
        what: `WebKit's tunnel to ${serverHost} at the proxy`,
      });
      assert.ok(!program.stderr.includes(proxyPassword), "the proxy's password was printed");
    } finally {
      await program?.stop();
      proxy.close();
      await tearDown();
    }
  });
}
