// The page's web storage lives in the application's data folder and outlives the program.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { Program, settings } from "./support/harness.mjs";

test("web storage written in one run is there in the next", async () => {
  const first = await Program.start();
  await first.waitForPage();
  await first.evaluate(
    `localStorage.setItem("pomizell-e2e:probe", "포미 ${Date.now()}"); return null;`,
  );
  const written = await first.evaluate(`return localStorage.getItem("pomizell-e2e:probe")`);
  await first.stop();

  const second = await Program.start();
  try {
    await second.waitForPage();
    assert.equal(
      await second.evaluate(`return localStorage.getItem("pomizell-e2e:probe")`),
      written,
    );
  } finally {
    await second.stop();
  }
  assert.ok(existsSync(join(process.env.XDG_DATA_HOME, settings.applicationIdentifier, "webview")));
});
