// A notification server that takes calls and never answers: the program stays responsive, the
// notification command fails with its text, and the page hears that notifications are not there.
// The server's capabilities are asked once per server, again when another server takes the name.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";

import { Program, sourceDir, waitFor } from "./harness.mjs";

let bus;
let server;
let program;
const serverCalls = [];

// A session bus of its own, so that the silent server can own the notification name; it starts
// no services, so nothing else answers for it.
const busConfig = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>`;

async function startBus() {
  const config = join(
    mkdtempSync(join(process.env.XDG_RUNTIME_DIR ?? tmpdir(), "bus-")),
    "bus.conf",
  );
  writeFileSync(config, busConfig);
  bus = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const [address] = await lines(bus.stdout, 1);
  return address.trim();
}

function lines(stream, count, onLine = () => {}) {
  const reader = createInterface({ input: stream });
  const seen = [];
  return new Promise((resolve) => {
    reader.on("line", (line) => {
      onLine(line);
      if (seen.length < count) seen.push(line);
      if (seen.length === count) resolve(seen);
    });
  });
}

// Starts a silent server on the test's bus; its calls are counted in `serverCalls`.
async function startServer(env, ...flags) {
  const started = spawn(
    "/usr/bin/python3",
    [join(sourceDir, "tests/e2e/silent_notification_server.py"), ...flags],
    { env, stdio: ["ignore", "pipe", "inherit"] },
  );
  await lines(started.stdout, 1, (line) => {
    const message = JSON.parse(line);
    if (message.call) serverCalls.push(message.call);
  });
  return started;
}

let busEnv;

before(async () => {
  const address = await startBus();
  busEnv = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
  server = await startServer(busEnv);
  program = await Program.start({ env: { DBUS_SESSION_BUS_ADDRESS: address } });
  await program.waitForPage();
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
  assert.ok(seen.answered > 50, `page calls answered meanwhile: ${seen.answered}`);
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

const count = (member) => serverCalls.filter((call) => call === member).length;

test("the capabilities are asked once per server, and again when another server takes the name", async () => {
  server.kill();
  await waitFor(() => server.exitCode !== null || server.signalCode !== null, {
    what: "the first server to end",
  });
  server = await startServer(busEnv, "--capabilities");
  serverCalls.length = 0;
  await notify("caps-1");
  await notify("caps-2");
  assert.equal(count("GetCapabilities"), 1, `calls: ${serverCalls}`);
  assert.equal(count("Notify"), 2, `calls: ${serverCalls}`);

  server.kill();
  await waitFor(() => server.exitCode !== null || server.signalCode !== null, {
    what: "the second server to end",
  });
  server = await startServer(busEnv, "--capabilities");
  serverCalls.length = 0;
  await notify("caps-3");
  assert.equal(count("GetCapabilities"), 1, `calls: ${serverCalls}`);
  assert.equal(count("Notify"), 1, `calls: ${serverCalls}`);
});
