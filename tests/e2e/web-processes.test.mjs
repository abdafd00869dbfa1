// Which web process runs which window's page: sticky notes share the main window's process (and
// with it the page's web storage and cookies); the reply window's remote page has one of its own.
// A window's process is found from outside: while a web process is stopped, only the windows whose
// pages it runs leave a script unanswered.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Program, sleep, waitFor, webProcesses } from "./support/harness.mjs";
import { ServerSession, serverHost } from "./support/server-session.mjs";

let session;
let program;

before(async () => {
  session = await ServerSession.start();
  await session.addRoutes([
    {
      method: "GET",
      path: "/pomizell",
      query: "desktopReply=1",
      headers: {
        "Content-Type": "text/html; charset=utf-8",
        "Set-Cookie": "pomizell-e2e=1; Path=/; Secure; SameSite=None",
      },
      body: "<!doctype html><title>reply</title><p>reply</p>",
    },
    {
      method: "GET",
      path: "/e2e-cookie",
      headers: { "Content-Type": "image/gif" },
      body: "GIF89a",
    },
  ]);
  program = await Program.start({ launcher: session.launcher });
  await program.waitForPage();
});

after(async () => {
  await program?.stop();
  await session?.stop();
});

const invoke = (command, args, window = "main") =>
  program.evaluate(
    `return await window.__POMIZELL_IPC__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)});`,
    window,
  );

async function openNote(noteId) {
  assert.equal(await invoke("open_sticky_note", { noteId, alwaysOnTop: false }), null);
  await program.waitForPage(`sticky-${noteId}`);
}

// The web process among `candidates` that runs `window`'s page.
async function processOf(window, candidates) {
  for (const pid of candidates) {
    process.kill(pid, "SIGSTOP");
    const answer = program.evaluate("return true", window);
    const stalled = await Promise.race([answer.then(() => false), sleep(1000).then(() => true)]);
    process.kill(pid, "SIGCONT");
    await answer;
    if (stalled) return pid;
  }
  return undefined;
}

async function openReply() {
  assert.equal(await invoke("open_reply_window", { accessCode: "123456" }), null);
  await waitFor(
    async () => (await program.windows()).find((w) => w.label === "pomizell-reply")?.visible,
    { what: "the reply window to show" },
  );
}

// Loads an image of the server origin in the window's page; answers the Cookie header it carried.
async function cookieSentFrom(window) {
  await program.evaluate(
    `const image = new Image();
     image.src = "https://${serverHost}/e2e-cookie?from=" + ${JSON.stringify(window)};
     await new Promise((resolve) => { image.onload = resolve; image.onerror = resolve; });
     return null;`,
    window,
  );
  const log = await session.log();
  return log.find((entry) => entry.url === `/e2e-cookie?from=${window}`)?.headers.cookie;
}

test("a sticky note and the main page share their web storage, both ways", async () => {
  await program.evaluate(`localStorage.setItem("pomizell-e2e:shared", "from main"); return null;`);
  await openNote("e2e-shared");
  assert.equal(
    await program.evaluate(
      `localStorage.setItem("pomizell-e2e:back", "from note");
       return localStorage.getItem("pomizell-e2e:shared");`,
      "sticky-e2e-shared",
    ),
    "from main",
  );
  assert.equal(
    await program.evaluate(`return localStorage.getItem("pomizell-e2e:back")`),
    "from note",
  );
});

test("the server's cookies go with the requests of the main page and of a sticky note", async () => {
  await openReply(); // its page's answer sets the cookie
  await openNote("e2e-cookies");
  assert.equal(await cookieSentFrom("main"), "pomizell-e2e=1");
  assert.equal(await cookieSentFrom("sticky-e2e-cookies"), "pomizell-e2e=1");
});

test("sticky notes run in the main window's web process; the reply page in a process of its own", async () => {
  await openNote("e2e-process");
  if (!(await program.windows()).some((w) => w.label === "pomizell-reply")) await openReply();

  const candidates = webProcesses(program.process.pid);
  assert.equal(candidates.length, 2, `web processes: ${candidates.join(", ")}`);
  const main = await processOf("main", candidates);
  assert.ok(main, "the main window's page runs in one of the program's web processes");
  for (const note of ["sticky-e2e-shared", "sticky-e2e-cookies", "sticky-e2e-process"]) {
    assert.equal(await processOf(note, candidates), main, note);
  }
  const reply = await processOf("pomizell-reply", candidates);
  assert.ok(reply, "the reply page runs in one of the program's web processes");
  assert.notEqual(reply, main);
});

// What a window's page draws: its address and whether React has drawn into the root.
const drawn = (window) =>
  program
    .evaluate(
      `return location.protocol === "pomizell:" && document.readyState === "complete" &&
         document.getElementById("root")?.childElementCount > 0`,
      window,
    )
    .catch(() => false);

test("a web process that ends is replaced, and the windows it ran draw their pages again", async () => {
  await openNote("e2e-process");
  const candidates = webProcesses(program.process.pid);
  const main = await processOf("main", candidates);
  assert.ok(main, "the main window's page runs in one of the program's web processes");
  process.kill(main, "SIGKILL");
  for (const window of ["main", "sticky-e2e-process"]) {
    await waitFor(() => drawn(window), { timeout: 20000, what: `${window} drawn again` });
  }
  assert.ok(!webProcesses(program.process.pid).includes(main));
  // The page speaks to the host again.
  assert.equal(typeof (await invoke("shell:app/version", {})), "string");
  assert.equal(program.process.exitCode, null, "the program ended");
});
