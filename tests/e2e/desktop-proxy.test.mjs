// WebKit is handed the desktop's proxy setting by the host (its own processes never look it up):
// the reply window's page goes through the proxy that the environment or the GNOME settings name.
import { createServer } from "node:net";
import { test } from "node:test";

import { Program, waitFor, x } from "./support/harness.mjs";
import { serverHost } from "./support/server-session.mjs";

// A proxy that notes the head of every request and answers nothing.
async function startProxy() {
  const requests = [];
  const server = createServer((socket) => {
    socket.once("data", (data) => {
      requests.push(data.toString("latin1"));
      socket.destroy();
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

for (const [source, setUp, tearDown] of [
  [
    "https_proxy in the environment",
    async (port) => ({ XDG_CURRENT_DESKTOP: "XFCE", https_proxy: `http://127.0.0.1:${port}` }),
    async () => {},
  ],
  [
    "the GNOME settings, manual mode",
    async (port) => {
      await gsettings("set", "org.gnome.system.proxy.https", "host", "127.0.0.1");
      await gsettings("set", "org.gnome.system.proxy.https", "port", String(port));
      await gsettings("set", "org.gnome.system.proxy", "mode", "manual");
      // Set on a GNOME desktop, and nothing in the environment that would say otherwise.
      return { XDG_CURRENT_DESKTOP: "GNOME", https_proxy: "", HTTPS_PROXY: "" };
    },
    () => gsettings("reset-recursively", "org.gnome.system.proxy"),
  ],
]) {
  test(`the reply page goes through the proxy of ${source}`, async () => {
    const proxy = await startProxy();
    let program;
    try {
      program = await Program.start({ env: await setUp(proxy.port) });
      await program.waitForPage();
      await program.evaluate(
        `await window.__POMIZELL_IPC__.invoke("open_reply_window", { accessCode: "012345" }); return null;`,
      );
      await waitFor(() => proxy.requests.some(fromWebKit), {
        what: `WebKit's tunnel to ${serverHost} at the proxy`,
      });
    } finally {
      await program?.stop();
      proxy.close();
      await tearDown();
    }
  });
}
