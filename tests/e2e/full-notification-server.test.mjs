// A notification server that keeps every notification and allows five: the program closes its
// own older notifications to make room, so every one it sends is shown, no thread waits for any of
// them, and a click on the latest still reaches the page. A server that refuses a notification
// outright gets the facility's failure text back. Quitting closes the notifications still open.
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { after, before, test } from "node:test";

import { Program, waitFor } from "./support/harness.mjs";
import { startNotificationServer, startPrivateBus } from "./support/private-bus.mjs";
import { TrayHost } from "../peers/tray-host.mjs";

let bus;
let busEnv;
let server;
let tray;
let program;
let messages = [];

function startServer(...flags) {
  messages = [];
  return startNotificationServer("keeping_notification_server.py", {
    env: busEnv,
    flags,
    onMessage: (message) => messages.push(message),
  });
}

async function stopServer() {
  const ended = new Promise((resolve) => server.once("exit", resolve));
  server.kill();
  await ended;
}

function notify(title, alertId) {
  return program.evaluate(`
    try {
      return { value: await window.__POMIZELL_IPC__.invoke("send_desktop_notification",
        ${JSON.stringify({ title, body: "", alertId })}) };
    } catch (error) {
      return { error: String(error) };
    }`);
}

// Linux keeps the first 15 bytes of a thread's name.
function notificationThreads() {
  const tasks = `/proc/${program.process.pid}/task`;
  return readdirSync(tasks).filter((task) => {
    try {
      return readFileSync(`${tasks}/${task}/comm`, "utf8").startsWith("pomizell-notifi");
    } catch {
      return false; // the thread ended meanwhile
    }
  }).length;
}

before(async () => {
  ({ bus, env: busEnv } = await startPrivateBus());
  server = await startServer("--capacity", "5");
  tray = await TrayHost.start({ env: busEnv });
  program = await Program.start({ env: busEnv });
  await program.waitForPage();
  await program.evaluate(`
    window.__clicks = [];
    await window.__POMIZELL_IPC__.listen("desktop-notification-clicked",
      (id) => window.__clicks.push(id));
    return true;`);
});

after(async () => {
  await program?.stop();
  tray?.stop();
  server?.kill();
  bus?.kill();
});

test("thirty notifications in a row on a server that allows five are all shown", async () => {
  let mostThreads = 0;
  for (let i = 1; i <= 30; i++) {
    assert.deepEqual(await notify(`알림 ${i}`, `load-${i}`), { value: null }, `notification ${i}`);
    mostThreads = Math.max(mostThreads, notificationThreads());
  }
  const ours = messages.filter((m) => m.call === "Notify" && m.summary.startsWith("알림 "));
  const shown = ours.filter((m) => m.id > 0);
  assert.deepEqual(
    shown.map((m) => m.summary),
    Array.from({ length: 30 }, (_, i) => `알림 ${i + 1}`),
  );
  // Each refusal of a full server made the program close its own oldest notification and ask
  // again; a notification may also have been closed at its expiry meanwhile.
  const refused = ours.filter((m) => m.error === "MaxNotificationsExceeded").length;
  const closed = messages.filter((m) => m.call === "CloseNotification").map((m) => m.id);
  assert.ok(refused > 0 && refused <= 25, `refusals: ${refused}`);
  assert.ok(closed.length >= 25, `closed: ${closed}`);
  assert.deepEqual(
    closed,
    shown.slice(0, closed.length).map((m) => m.id),
  );
  assert.ok(Math.max(...shown.map((m) => m.open)) <= 5);
  assert.ok(mostThreads <= 5, `notification threads: ${mostThreads}`);

  server.stdin.write(`${JSON.stringify({ invoke: shown.at(-1).id })}\n`);
  await waitFor(async () => (await program.evaluate("return window.__clicks")).length > 0, {
    what: "the click event in the page",
  });
  assert.deepEqual(await program.evaluate("return window.__clicks"), ["load-30"]);
  assert.equal(
    await program.evaluate(
      `return await window.__POMIZELL_IPC__.invoke("shell:window/is_visible")`,
    ),
    true,
  );
});

test("the host closes a notification that the server keeps past its expiry", async () => {
  const before = messages.length;
  assert.deepEqual(await notify("오래 남는 알림", "kept-1"), { value: null });
  // The server logs the call on its own pipe, which may come after the host's answer.
  const { id } = await waitFor(
    () => messages.slice(before).find((m) => m.call === "Notify" && m.id > 0),
    { what: "the server's Notify" },
  );
  // Asked for 7 s; closed a little after that, not before.
  const started = Date.now();
  await waitFor(() => messages.some((m) => m.call === "CloseNotification" && m.id === id), {
    what: "the host to close its notification",
    timeout: 20000,
  });
  const waited = Date.now() - started;
  assert.ok(waited >= 6500 && waited < 15000, `closed after ${waited} ms`);
});

// Reloads the main page with these to-dos stored, all due.
async function reloadWithDueTodos(todos) {
  const now = Date.now();
  const stored = todos.map((todo, i) => ({
    ...todo,
    dueAt: now - 2000 + i * 500,
    completed: false,
    repeat: "none",
    notifiedAt: null,
  }));
  await program.evaluate(`
    localStorage.setItem("pomizell-desktop:todos:v1", ${JSON.stringify(JSON.stringify(stored))});
    window.__reloading = true;
    location.reload();
    return true;`);
  await waitFor(() => program.evaluate("return !window.__reloading").catch(() => false), {
    what: "the page to reload",
  });
  await program.waitForPage();
}

const bubbleText = () =>
  program.evaluate(`return document.querySelector(".speech-bubble")?.textContent ?? ""`);

test("a click on a notification of an alert whose id the host refuses shows that alert", async () => {
  const before = messages.length;
  await reloadWithDueTodos([
    { id: "할 일/1", title: "슬래시가 든 할 일" },
    { id: "할 일 2", title: "빈칸이 든 할 일" },
  ]);
  const shown = await waitFor(
    () => {
      const found = messages
        .slice(before)
        .filter((m) => m.call === "Notify" && m.id > 0 && m.summary === "포미젤 할 일 알림");
      return found.length === 2 && found;
    },
    { what: "both to-dos notified" },
  );
  // The bubble shows one of the two; a click on the other's notification shows that one.
  const inBubble = await waitFor(
    async () => {
      const text = await bubbleText();
      return shown.find((m) => text.includes(m.body));
    },
    { what: "a to-do in the bubble" },
  );
  const other = shown.find((m) => m !== inBubble);
  server.stdin.write(`${JSON.stringify({ invoke: other.id })}\n`);
  await waitFor(async () => (await bubbleText()).includes(other.body), {
    what: `the clicked to-do (${other.body}) in the bubble`,
  });
});

test("a notification the server refuses is answered with the facility's failure text", async () => {
  await stopServer();
  server = await startServer("--refuse");
  assert.deepEqual(await notify("거절될 알림", "refused-1"), {
    error:
      "Windows 알림을 표시하지 못했어요: GDBus.Error:org.freedesktop.Notifications.Refused: Refused by the test server",
  });
  // Refused outright, not for want of room: the program closes nothing and asks once.
  assert.equal(messages.filter((m) => m.call === "Notify").length, 1);
  assert.equal(messages.filter((m) => m.call === "CloseNotification").length, 0);
});

test("the page's own notification that the server refuses leaves its alert recorded", async () => {
  await reloadWithDueTodos([{ id: "refused-todo", title: "거절될 할 일" }]);
  await waitFor(
    () => messages.some((m) => m.call === "Notify" && m.summary === "포미젤 할 일 알림"),
    {
      what: "the page's notification of the due to-do",
    },
  );
  const alerts = await program.evaluate(`
    const stored = JSON.parse(localStorage.getItem("pomizell.alert-history.v1") ?? "{}");
    return (stored.alerts ?? []).map((alert) => alert.body);`);
  assert.ok(alerts.includes("거절될 할 일"), `alerts: ${alerts}`);
});

test("quitting closes the program's notifications that are still open", async () => {
  await stopServer();
  server = await startServer("--capacity", "5");
  for (let i = 1; i <= 3; i++) {
    assert.deepEqual(await notify(`남는 알림 ${i}`, `left-${i}`), {
      value: null,
    });
  }
  const shown = messages.filter((m) => m.call === "Notify" && m.id > 0).map((m) => m.id);
  await tray.itemRegistered();
  const entries = await tray.request({ op: "layout" });
  await tray.request({
    op: "click",
    id: entries.find((e) => e.label === "포미젤 종료").id,
  });
  assert.deepEqual(await program.exited, { code: 0, signal: null });
  const closed = await waitFor(
    () => {
      const calls = messages.filter((m) => m.call === "CloseNotification");
      return calls.length === shown.length && calls;
    },
    { what: "a close for each open notification" },
  );
  assert.deepEqual(closed.map((m) => m.id).sort(), [...shown].sort());
  assert.equal(closed.at(-1).open, 0);
});
