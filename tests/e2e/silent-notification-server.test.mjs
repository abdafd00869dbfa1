// A notification server that takes calls and never answers: the program stays responsive, the
// notification command fails with its text, and the page hears that notifications are not there.
// The server's capabilities are asked once per server, again when another server takes the name.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Program, waitFor } from "./support/harness.mjs";
import { startNotificationServer, startPrivateBus } from "./support/private-bus.mjs";

let bus;
let busEnv;
let server;
let program;
const serverCalls = [];

// Starts a silent server on the test's bus; its calls are counted in `serverCalls`.
function startServer(...flags) {
  return startNotificationServer("silent_notification_server.py", {
    env: busEnv,
    flags,
    onMessage: (message) => serverCalls.push(message.call),
  });
}

const count = (member) => serverCalls.filter((call) => call === member).length;

async function replaceServer(...flags) {
  server.kill();
  await waitFor(() => server.exitCode !== null || server.signalCode !== null, {
    what: "the server to end",
  });
  server = await startServer(...flags);
  serverCalls.length = 0;
}

// The page asks for the server's capabilities as it starts; that question is let go by replacing
// the server once it was asked, so that what the first test holds is its own calls, for the
// program's whole call limit.
before(async () => {
  ({ bus, env: busEnv } = await startPrivateBus());
  server = await startServer();
  program = await Program.start({ env: busEnv });
  await program.waitForPage();
  await waitFor(() => count("GetCapabilities") > 0, { what: "the page's start-up question" });
  await replaceServer();
});

after(async () => {
  await program?.stop();
  server?.kill();
  bus?.kill();
});

test("the window keeps answering while the server holds every call", async () => {
  const seen = await program.evaluate(`
    const ipc = window.__POMIZELL_IPC__;
    const settle = (promise) => {
      const started = performance.now();
      return promise.then(
        (value) => ({ value, ms: performance.now() - started }),
        (error) => ({ error: String(error), ms: performance.now() - started }),
      );
    };
    const notification = settle(ipc.invoke("send_desktop_notification",
      { title: "멈춘 서버", body: "", alertId: "stuck-1" }));
    const permission = settle(ipc.invoke("shell:notification/is_permission_granted"));
    const webPermission = settle(Notification.requestPermission());
    let done = false;
    Promise.all([notification, permission, webPermission]).then(() => (done = true));
    let slowest = 0;
    let answered = 0;
    const until = performance.now() + 8000;
    while (!done && performance.now() < until) {
      const started = performance.now();
      await ipc.invoke("shell:window/is_visible");
      slowest = Math.max(slowest, performance.now() - started);
      answered += 1;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return {
      slowest,
      answered,
      notification: await notification,
      permission: await permission,
      webPermission: await webPermission,
    };
  `);
  // Held for the call limit (3 s), a window that keeps answering takes dozens of calls meanwhile.
  assert.ok(seen.answered > 20, `page calls answered meanwhile: ${seen.answered}`);
  // Frozen, a call would wait for the server's limit (seconds); a busy machine stays well below.
  assert.ok(seen.slowest < 1000, `the slowest page call took ${seen.slowest} ms`);
  assert.match(
    seen.notification.error ?? "",
    /^(Windows 알림을 표시하지 못했어요: .+|운영체제 알림 응답을 기다리지 못했어요\.)$/,
  );
  assert.ok(seen.notification.ms < 5000, `the command answered after ${seen.notification.ms} ms`);
  assert.equal(seen.permission.value, false);
  assert.ok(seen.permission.ms < 5000, `the permission answered after ${seen.permission.ms} ms`);
  assert.equal(seen.webPermission.value, "denied");
  assert.ok(serverCalls.length > 0, "the server was asked");
});

function notify(alertId) {
  return program.evaluate(`
    try {
      await window.__POMIZELL_IPC__.invoke("send_desktop_notification",
        { title: "멈춘 서버", body: "", alertId: ${JSON.stringify(alertId)} });
      return "shown";
    } catch (error) {
      return String(error);
    }`);
}

test("the capabilities are asked once per server, and again when another server takes the name", async () => {
  await replaceServer("--capabilities");
  await notify("caps-1");
  await notify("caps-2");
  assert.equal(count("GetCapabilities"), 1, `calls: ${serverCalls}`);
  assert.equal(count("Notify"), 2, `calls: ${serverCalls}`);

  await replaceServer("--capabilities");
  await notify("caps-3");
  assert.equal(count("GetCapabilities"), 1, `calls: ${serverCalls}`);
  assert.equal(count("Notify"), 1, `calls: ${serverCalls}`);
});
