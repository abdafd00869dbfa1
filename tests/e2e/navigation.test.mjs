// The main window stays on the program's own page whatever its page tries: an https address it
// would go to is handed to the URL opener under the rules of a link that opens a new window (the
// opener's scope), a form goes nowhere, and any other address is refused.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Program, settings, waitFor } from "./support/harness.mjs";
import { UrlHandler } from "../peers/url-handler.mjs";

const localPage = "pomizell://localhost/index.html";
const download = `${settings.serverOrigin}/downloads/pomizell-1.2.3.dmg`;

let handler;
let program;

before(async () => {
  handler = UrlHandler.register();
  program = await Program.start();
  await program.waitForPage();
});

after(async () => {
  await program?.stop();
  handler?.unregister();
});

async function assertStillHome(what) {
  const seen = await program.evaluate(`return {
    href: location.href,
    bridge: typeof window.__POMIZELL_IPC__,
    rendered: document.getElementById("root")?.childElementCount > 0,
  };`);
  assert.deepEqual(seen, { href: localPage, bridge: "object", rendered: true }, what);
}

// Sets the page's location and waits for the program's decision on it.
async function goTo(address, verdict) {
  const since = (await program.trace()).length;
  await program.evaluate(`location.href = ${JSON.stringify(address)}; return null;`);
  await program.waitForNavigation(verdict, address, since);
}

test("an https address the page goes to opens in the browser; the window stays", async () => {
  await goTo(download, "handed to the opener");
  await waitFor(() => handler.links().length > 0, { what: "the URL opener's link" });
  assert.deepEqual(handler.links(), [download]);
  await assertStillHome("after setting location");
});

test("a form to an https address is stopped by the page policy and opens nothing", async () => {
  const violated = await program.evaluate(`
    const violation = new Promise((done) =>
      document.addEventListener("securitypolicyviolation", (event) => done(event.effectiveDirective), { once: true }));
    const form = document.createElement("form");
    form.method = "get";
    form.action = ${JSON.stringify(download + "?form")};
    document.body.append(form);
    form.submit();
    const directive = await Promise.race([violation, new Promise((done) => setTimeout(() => done("no violation"), 5000))]);
    form.remove();
    return directive;`);
  assert.equal(violated, "form-action");
  await assertStillHome("after the form");
});

test("addresses outside the opener's scope or the web open nothing and leave the window", async () => {
  const cases = [
    ["https://elsewhere.example/away", "handed to the opener"],
    [
      `http://${new URL(settings.serverOrigin).host}/downloads/pomizell.dmg`,
      "handed to the opener",
    ],
    ["pomizell://elsewhere/index.html", "refused"],
    ["data:text/plain,elsewhere", "refused"],
  ];
  for (const [address, verdict] of cases) await goTo(address, verdict);
  // A launch of the handler takes a moment: one more link that opens shows whether any did.
  const marker = `${settings.serverOrigin}/downloads/pomizell-after.dmg`;
  await goTo(marker, "handed to the opener");
  await waitFor(() => handler.links().length === 2, { what: "the second link" });
  assert.deepEqual(handler.links(), [download, marker]);
  await assertStillHome("after the refused addresses");
});

// React draws the page in a task of its own, which may come after the load event.
test("the page still moves within its own origin", async () => {
  const moved = `${localPage}?moved`;
  for (const address of [moved, localPage]) {
    await goTo(address, "allowed");
    await waitFor(
      () =>
        program.evaluate(
          `return location.href === ${JSON.stringify(address)} && document.readyState === "complete" &&
             document.getElementById("root")?.childElementCount > 0`,
        ),
      { what: `the page at ${address}, drawn` },
    );
  }
  await assertStillHome("back home");
});
