// A notification server that takes calls and never answers: the program stays responsive, the
// notification command fails with its text, and the page hears that notifications are not there.
// The server's capabilities are asked once per server, again when another server takes the name.
// A show whose answer went to the page while it waited for an earlier one is never asked for.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Program, sleep, waitFor } from "./support/harness.mjs";
import { startNotificationServer, startPrivateBus } from "./support/private-bus.mjs";

let bus;
let busEnv;
let server;
let program;
const serverCalls = [];
const shown = [];

// Starts a silent server on the test's bus; its calls are counted in `serverCalls`, the titles of
// the notifications it shows (with --answer-after) kept in `shown`.
function startServer(...flags) {
  return startNotificationServer("silent_notification_server.py", {
    env: busEnv,
    flags,
    onMessage: (message) => {
      if (message.call) serverCalls.push(message.call);
      if (message.shown) shown.push(message.summary);
    },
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
  shown.length = 0;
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
  // Held for the call limit (3 s), a window that keeps answering takes calls meanwhile: dozens on
  // a quiet machine, a few where other work holds both cores.
  assert.ok(seen.answered >= 3, `page calls answered meanwhile: ${seen.answered}`);
  // Frozen, a call would wait for the server's limit (3 s); a busy machine stays well below.
  assert.ok(seen.slowest < 2000, `the slowest page call took ${seen.slowest} ms`);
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

const timedOut = "운영체제 알림 응답을 기다리지 못했어요.";

// Sends one notification per title, all at once; answers what each came to: "shown" or its error.
function notifyAll(titles) {
  return program.evaluate(`
    return Promise.all(${JSON.stringify(titles)}.map(async (title, index) => {
      try {
        await window.__POMIZELL_IPC__.invoke("send_desktop_notification",
          { title, body: "", alertId: "slow-" + index });
        return "shown";
      } catch (error) {
        return String(error);
      }
    }));`);
}

const notify = async (alertId) => (await notifyAll([alertId]))[0];

test("the capabilities are asked once per server, and again when another server takes the name", async () => {
  await replaceServer("--capabilities");
  assert.equal(await notify("caps-1"), timedOut);
  // Its answer went to the page while the first notification still waited for the server.
  assert.equal(await notify("caps-2"), timedOut);
  assert.equal(count("GetCapabilities"), 1, `calls: ${serverCalls}`);
  assert.equal(count("Notify"), 1, `calls: ${serverCalls}`);

  await replaceServer("--capabilities");
  await notify("caps-3");
  assert.equal(count("GetCapabilities"), 1, `calls: ${serverCalls}`);
  assert.equal(count("Notify"), 1, `calls: ${serverCalls}`);
});

// A server that answers every call 10 s after it came, as one whose main loop is held does: the
// first notification is with the server when its time runs out and may still appear (a click on it
// still counts); those that waited behind it were answered as not shown and never reach it.
test("a notification answered as not shown while it waited never appears", async () => {
  await replaceServer("--capabilities", "--answer-after", "10");
  const titles = ["느린 서버 1", "느린 서버 2", "느린 서버 3"];
  const answers = await notifyAll(titles);
  await waitFor(() => shown.length > 0, { what: "the server's late answer" });
  // A queue that went on would ask for the next one now.
  await sleep(1000);
  assert.equal(count("Notify"), 1, `calls: ${serverCalls}; answers: ${answers}`);
  assert.deepEqual(shown, [titles[0]]);
  assert.deepEqual(answers, [timedOut, timedOut, timedOut]);
});
