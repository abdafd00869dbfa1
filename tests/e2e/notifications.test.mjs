// Desktop notifications on the real host: the notification daemon of the session shows them, a
// click on one brings the main window back before the page hears which alert it was, and closing
// one changes nothing.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { after, before, test } from "node:test";

import {
  Program,
  closeNotification,
  findWindow,
  notificationWindows,
  screenshot,
  settings,
  sleep,
  waitFor,
  x,
} from "./support/harness.mjs";

let program;
let monitor;
let busLog = "";

// The calls of Notify seen on the session bus, each with its arguments' text and the id the
// server answered.
function notifyCalls() {
  const calls = [];
  for (const block of busLog.split(/\n(?=method call|method return|signal|error)/)) {
    const call = /^method call .* sender=(\S+) .* serial=(\d+) .*member=Notify\n/.exec(block);
    if (call) calls.push({ sender: call[1], serial: call[2], text: block, id: null });
    const reply = /^method return .* destination=(\S+) .* reply_serial=(\d+)\n\s+uint32 (\d+)/.exec(
      block,
    );
    if (reply) {
      const answered = calls.find((c) => c.sender === reply[1] && c.serial === reply[2]);
      if (answered) answered.id = Number(reply[3]);
    }
  }
  return calls;
}

async function visibleMainWindow() {
  const ids = await x("xdotool", "search", "--onlyvisible", "--name", "^포미젤$").catch(() => "");
  return ids.trim().split("\n").filter(Boolean)[0];
}

async function hideMainWindow() {
  await program.evaluate(`await window.__POMIZELL_IPC__.invoke("shell:window/hide"); return true;`);
  await waitFor(async () => !(await visibleMainWindow()), {
    what: "the main window to hide",
  });
}

function sendNotification(title, body, alertId) {
  return program.evaluate(`
    try {
      return { value: await window.__POMIZELL_IPC__.invoke("send_desktop_notification",
        ${JSON.stringify({ title, body, alertId })}) };
    } catch (error) {
      return { error: String(error) };
    }`);
}

const clicks = () => program.evaluate("return window.__clicks");

before(async () => {
  // A bubble that an earlier test file's program left on screen would take the click below.
  await waitFor(async () => (await notificationWindows()).length === 0, {
    what: "earlier notifications to expire",
  });
  monitor = spawn("dbus-monitor", ["--session"]);
  monitor.stdout.setEncoding("utf8");
  monitor.stdout.on("data", (chunk) => (busLog += chunk));
  program = await Program.start();
  await program.waitForPage();
  await findWindow("포미젤");
  // Each click event as it reached the page, with whether the main window was shown by then.
  await program.evaluate(`
    window.__clicks = [];
    await window.__POMIZELL_IPC__.listen("desktop-notification-clicked", (id) => {
      // The host's own view of the window: the page's visibility state follows it only later.
      const click = { id, shown: null };
      window.__clicks.push(click);
      window.__POMIZELL_IPC__.invoke("shell:window/is_visible").then((shown) => (click.shown = shown));
    });
    return true;`);
});

// Closes every notification this file showed. A program that has quit closes none of its own,
// and one left on screen would take a later click.
async function closeShownNotifications() {
  for (const { id } of notifyCalls()) {
    if (id !== null) await closeNotification(id).catch(() => undefined);
  }
}

after(async () => {
  await program?.stop();
  await closeShownNotifications();
  monitor?.kill();
});

test("a notification reaches the desktop silent, with the application's identity", async () => {
  await hideMainWindow();
  assert.deepEqual(await sendNotification(" 새 게임방! ", "들어와!", "room-a-1"), { value: null });
  const call = await waitFor(() => notifyCalls().find((c) => c.id !== null), {
    what: "the Notify call and its answer",
  });
  const appId = settings.applicationIdentifier;
  assert.match(call.text, new RegExp(`^\\s+string "${appId}"\\n\\s+uint32 0\\n`, "m"));
  assert.match(call.text, /string " 새 게임방! "\n\s+string "들어와!"\n/);
  assert.match(call.text, /string "default"\n/);
  assert.match(call.text, /string "suppress-sound"\n\s+variant\s+boolean true/);
  assert.match(call.text, new RegExp(`string "desktop-entry"\\n\\s+variant\\s+string "${appId}"`));
  assert.doesNotMatch(call.text, /sound-file|sound-name/);
  await waitFor(async () => (await notificationWindows()).length > 0, {
    what: "the notification on screen",
  });
  await screenshot("notification-shown");
});

test("clicking the notification brings the main window back before the page hears of it", async () => {
  const [bubble] = await notificationWindows();
  await x("xdotool", "mousemove", "--window", bubble, "60", "40", "click", "1");
  const [click] = await waitFor(async () => (await clicks()).length > 0 && clicks(), {
    what: "the click event in the page",
  });
  assert.equal(click.id, "room-a-1");
  await waitFor(async () => (await clicks())[0].shown !== null, {
    what: "the visibility answer",
  });
  assert.equal((await clicks())[0].shown, true);
  const main = await waitFor(visibleMainWindow, {
    what: "the main window to show",
  });
  await waitFor(async () => (await x("xdotool", "getactivewindow")).trim() === main, {
    what: "the main window to have the focus",
  });
});

test("closing a notification changes nothing", async () => {
  await hideMainWindow();
  const before = notifyCalls().length;
  assert.deepEqual(await sendNotification("닫힐 알림", "", "room-a-2"), {
    value: null,
  });
  const call = await waitFor(
    () => notifyCalls().length > before && notifyCalls().at(-1).id !== null && notifyCalls().at(-1),
    { what: "the second Notify call" },
  );
  await closeNotification(call.id);
  await waitFor(
    () => /member=NotificationClosed/.test(busLog.slice(busLog.lastIndexOf("닫힐 알림"))),
    {
      what: "the NotificationClosed signal",
    },
  );
  await sleep(500);
  assert.equal((await clicks()).length, 1);
  assert.equal(await visibleMainWindow(), undefined);
});

test("a request the host refuses shows nothing", async () => {
  const before = notifyCalls().length;
  assert.deepEqual(await sendNotification("가".repeat(54), "", "room-a-3"), {
    error: "알림 내용이 올바르지 않아요.",
  });
  assert.deepEqual(await sendNotification("t", "", "room/a"), {
    error: "알림 번호가 올바르지 않아요.",
  });
  await sleep(300);
  assert.equal(notifyCalls().length, before);
});

test("the page's web-notification object asks and shows through the facility", async () => {
  const before = notifyCalls().length;
  const page = await program.evaluate(`
    const granted = await window.__POMIZELL_IPC__.invoke("shell:notification/is_permission_granted");
    const asked = await Notification.requestPermission();
    const shown = await new Promise((resolve) => {
      const n = new Notification("웹 알림", { body: "본문" });
      n.onshow = () => resolve("show");
      n.onerror = () => resolve("error");
    });
    return { granted, asked, permission: Notification.permission, shown };
  `);
  assert.deepEqual(page, {
    granted: true,
    asked: "granted",
    permission: "granted",
    shown: "show",
  });
  const call = await waitFor(() => notifyCalls().length > before && notifyCalls().at(-1), {
    what: "the web notification's Notify call",
  });
  assert.match(call.text, /string "웹 알림"\n\s+string "본문"\n/);

  // Texts past the host command's limits (160 and 1,000 bytes) are cut to them, between syllables.
  const shownBefore = notifyCalls().length;
  await program.evaluate(`
    await new Promise((resolve) => {
      const n = new Notification("가".repeat(60), { body: "나".repeat(400) });
      n.onshow = () => resolve();
      n.onerror = () => resolve();
    });
    return true;`);
  const long = await waitFor(() => notifyCalls().length > shownBefore && notifyCalls().at(-1), {
    what: "the long web notification's Notify call",
  });
  assert.equal(titleOf(long), "가".repeat(53));
  assert.equal(bodyOf(long), "나".repeat(333));
});

// The summary and the body as the bus monitor prints them (string arguments in double quotes,
// with \" inside), after the application's name and icon.
function stringsOf(call) {
  return [...call.text.matchAll(/^\s+string "((?:[^"\\]|\\.)*)"$/gm)].map((m) => m[1]);
}
function titleOf(call) {
  return stringsOf(call)[2];
}
function bodyOf(call) {
  return stringsOf(call)[3];
}

test("alerts made of page text arrive as plain text, cut to the host's limits", async () => {
  // The screen clear of the earlier notifications (and of the pointer, which holds one open), so
  // that the screenshot shows these.
  await closeShownNotifications();
  await x("xdotool", "mousemove", "0", "799");
  await waitFor(async () => (await notificationWindows()).length === 0, {
    what: "the earlier notifications to go",
  });
  const before = notifyCalls().length;
  const now = Date.now();
  const todos = [
    { id: "todo-1", title: "첫째 <b>BOLD</b> <i>italic</i> &lt;tag&gt;", dueAt: now - 2000 },
    { id: "todo-2", title: `둘째 ${"가".repeat(400)}`, dueAt: now - 1000 },
  ].map((todo) => ({ ...todo, completed: false, repeat: "none", notifiedAt: null }));
  await program.evaluate(`
    localStorage.setItem("pomizell-desktop:todos:v1", ${JSON.stringify(JSON.stringify(todos))});
    location.reload();
    return true;`);
  const calls = await waitFor(
    () => {
      const calls = notifyCalls()
        .slice(before)
        .filter((c) => c.id !== null && /string "포미젤 할 일 알림"/.test(c.text));
      return calls.length === 2 && calls;
    },
    { what: "the two to-dos' notifications" },
  );
  // One check notifies the to-dos it recorded newest first, as the alert history orders them.
  const first = calls.find((call) => bodyOf(call).startsWith("첫째"));
  const second = calls.find((call) => bodyOf(call).startsWith("둘째"));
  assert.ok(first && second, "a notification for each to-do");
  const appId = settings.applicationIdentifier;
  // The application's icon, and the markup of the body as text.
  assert.match(
    first.text,
    new RegExp(`^\\s+string "${appId}"\\n\\s+uint32 0\\n\\s+string "${appId}"\\n`, "m"),
  );
  assert.equal(
    bodyOf(first),
    "첫째 &lt;b&gt;BOLD&lt;/b&gt; &lt;i&gt;italic&lt;/i&gt; &amp;lt;tag&amp;gt;",
  );
  // Cut by the page to the host's 1000 bytes, between syllables.
  const body = bodyOf(second);
  assert.match(body, /^둘째 가+$/);
  assert.ok(Buffer.byteLength(body) > 996 && Buffer.byteLength(body) <= 1000, `${body.length}`);
  await waitFor(async () => (await notificationWindows()).length > 0, {
    what: "the notifications on screen",
  });
  await screenshot("notification-page-text");
});
