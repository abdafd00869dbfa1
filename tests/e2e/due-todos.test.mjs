// Many to-dos due at once on the real program: a backup that brings 500 overdue ones, and 60 that
// fell due while the program was closed. The widget stays drawn, every to-do is marked reminded in
// storage and the alert history holds their alerts up to its cap of 100.
import assert from "node:assert/strict";
import { after, test } from "node:test";

import { execFile } from "node:child_process";
import { promisify } from "node:util";

import { Program, findWindow, screenshot, sleep, waitFor } from "./support/harness.mjs";
import { NotificationTraffic } from "./support/notification-traffic.mjs";

const todoKey = "pomizell-desktop:todos:v1";
const historyKey = "pomizell.alert-history.v1";
const notificationServer = "org.freedesktop.Notifications";

function overdueTodos(count, prefix) {
  const now = Date.now();
  return Array.from({ length: count }, (_, index) => ({
    id: `${prefix}-${index}`,
    title: `밀린 할 일 ${index}`,
    dueAt: now - 3_600_000 - index * 60_000,
    completed: false,
    createdAt: now - 86_400_000,
    updatedAt: now - 86_400_000,
    completedAt: null,
    repeat: "none",
    notifiedAt: null,
  }));
}

async function startProgram() {
  const program = await Program.start();
  await program.waitForWidget();
  return program;
}

// What storage holds of the to-dos and their alerts, and whether the page still draws the widget.
async function state(program) {
  return program.evaluate(`
    const todos = JSON.parse(localStorage.getItem(${JSON.stringify(todoKey)}) ?? "[]");
    const alerts = JSON.parse(localStorage.getItem(${JSON.stringify(historyKey)}) ?? "{}").alerts ?? [];
    return {
      unmarked: todos.filter((todo) => todo.notifiedAt === null).map((todo) => todo.id),
      count: todos.length,
      alertIds: alerts.map((alert) => alert.id),
      rootChildren: document.getElementById("root").childElementCount,
      widgetDrawn: !!document.querySelector(".pixel-dock") && !!document.querySelector(".speech-bubble"),
    };`);
}

async function waitUntilAllMarked(program, count) {
  return waitFor(
    async () => {
      const now = await state(program);
      return now.count === count && now.unmarked.length === 0 && now;
    },
    { what: `all ${count} to-dos marked reminded`, timeout: 30_000 },
  );
}

// One notification of the test's own, closed at once: it is refused while the server is full.
async function serverTakesANotification() {
  const gdbus = (method, ...args) =>
    promisify(execFile)("/usr/bin/gdbus", [
      "call",
      "--session",
      "--dest",
      notificationServer,
      "--object-path",
      "/org/freedesktop/Notifications",
      "--method",
      `${notificationServer}.${method}`,
      ...args,
    ]);
  const { stdout } = await gdbus("Notify", "tests", "0", "", "probe", "", "[]", "{}", "1000");
  const id = /uint32 (\d+)/.exec(stdout)?.[1];
  assert.ok(id, `the server's answer names the notification: ${stdout}`);
  await gdbus("CloseNotification", id);
}

let program;
// The harness has asked the program to quit by now: the burst's notifications it still held are
// closed, and the session's notification server, shared with the files after this one, has room.
after(async () => {
  await program?.stop();
  await serverTakesANotification();
});

test("a backup with 500 overdue to-dos is announced whole and the widget stays drawn", async () => {
  program = await startProgram();
  const todos = overdueTodos(500, "imported");
  const backup = JSON.stringify({
    format: "pomizell-desktop-backup",
    version: 1,
    exportedAt: new Date().toISOString(),
    memos: [],
    todos,
  });
  await program.evaluate(`
    const dock = document.querySelector(".pixel-dock");
    dock.querySelector("button[title='설정']").click();
    return null;`);
  await waitFor(() => program.evaluate(`return !!document.querySelector(".backup-import input")`), {
    what: "the settings panel's import",
  });
  await program.evaluate(`
    const input = document.querySelector(".backup-import input[type=file]");
    const chosen = new DataTransfer();
    chosen.items.add(new File([${JSON.stringify(backup)}], "backup.json", { type: "application/json" }));
    input.files = chosen.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
    return null;`);

  const after = await waitUntilAllMarked(program, 500);
  assert.ok(after.rootChildren > 0 && after.widgetDrawn, "the widget is drawn");
  // The history keeps the newest 100: the last announced, which are the latest due.
  assert.equal(after.alertIds.length, 100);
  const expected = todos.slice(0, 100).map((todo) => `todo-${todo.id}-${todo.dueAt}`);
  assert.deepEqual([...after.alertIds].sort(), [...expected].sort());
  await screenshot("due-todos-imported", await findWindow("포미젤"));
});

test("60 to-dos that fell due while the program was closed are announced at the next start", async () => {
  const todos = overdueTodos(60, "closed");
  await program.evaluate(
    `localStorage.setItem(${JSON.stringify(todoKey)}, ${JSON.stringify(JSON.stringify(todos))});
     return null;`,
  );
  await program.stop();
  program = await startProgram();

  const after = await waitUntilAllMarked(program, 60);
  assert.ok(after.rootChildren > 0 && after.widgetDrawn, "the widget is drawn");
  const expected = todos.map((todo) => `todo-${todo.id}-${todo.dueAt}`);
  assert.deepEqual(after.alertIds.slice(0, 60).sort(), [...expected].sort());
  assert.equal(after.alertIds.length, 100);
  await screenshot("due-todos-after-restart", await findWindow("포미젤"));
});

// A quit while the notifications of a burst are on their way to the server: what the server shows
// after the program has gone is at most the one notification still being asked for. The server
// here shows one bubble at a time and keeps the rest waiting, so every notification left behind
// would show, one after another, long after the program quit.
test("a quit during a burst of notifications leaves at most one of them with the server", async () => {
  program ??= await startProgram();
  await program.evaluate(
    `localStorage.setItem(${JSON.stringify(todoKey)}, ${JSON.stringify(JSON.stringify(overdueTodos(60, "quit")))});
     return null;`,
  );
  await program.stop();
  const traffic = await NotificationTraffic.start();
  try {
    program = await Program.start();
    await waitFor(() => traffic.shownIds().length > 0, { what: "the burst's first notification" });
    await program.stop();
    // Less than a bubble's time on screen: what is still open now was not closed by anyone.
    await sleep(1500);
    const left = traffic.openIds();
    assert.ok(left.length <= 1, `${left.length} notifications left with the server: ${left}`);
  } finally {
    await traffic.closeAllShown().catch(() => undefined);
    traffic.stop();
  }
});
