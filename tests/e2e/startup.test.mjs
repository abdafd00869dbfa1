import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Program, findWindow, geometry, screenshot, settings, x } from "./support/harness.mjs";

let program;
let windowId;

before(async () => {
  program = await Program.start();
  await program.waitForPage();
  windowId = await findWindow("포미젤");
});

after(async () => {
  await program?.stop();
});

test("the main window is 430 x 690, undecorated, above others and not in the taskbar", async () => {
  const { width, height } = await geometry(windowId);
  assert.equal(width, 430);
  assert.equal(height, 690);
  const properties = await x("xprop", "-id", windowId);
  assert.match(properties, /_NET_WM_STATE\(ATOM\) = .*_NET_WM_STATE_ABOVE/);
  assert.match(properties, /_NET_WM_STATE\(ATOM\) = .*_NET_WM_STATE_SKIP_TASKBAR/);
  // Motif hints: flags, functions, decorations = 0.
  assert.match(properties, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0, 0x0/);
  await screenshot("startup", windowId);
});

test("the embedded page loads under its policy and runs its script", async () => {
  const page = await program.evaluate(`return {
    title: document.title,
    origin: location.origin,
    view: document.documentElement.dataset.view ?? null,
    bridge: typeof window.__POMIZELL_IPC__,
  }`);
  assert.equal(page.title, "포미젤 Desktop");
  assert.equal(page.origin, "pomizell://localhost");
  assert.equal(page.view, "main");
  assert.equal(page.bridge, "object");
});

test("the page's own network requests are blocked by the policy", async () => {
  const outcome = await program.evaluate(`
    const violations = [];
    document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
    let fetched = "allowed";
    try {
      await fetch(${JSON.stringify(settings.serverOrigin + "/api/pomizell/bgm")});
    } catch {
      fetched = "blocked";
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
    return { fetched, violations };
  `);
  assert.equal(outcome.fetched, "blocked");
  assert.ok(outcome.violations.some((directive) => directive.startsWith("connect-src")));
});

test("the application answers its version and name", async () => {
  const answers = await program.evaluate(`return {
    version: await window.__POMIZELL_IPC__.invoke("shell:app/version"),
    name: await window.__POMIZELL_IPC__.invoke("shell:app/name"),
  }`);
  assert.deepEqual(answers, { version: "0.7.31", name: "포미젤" });
});
