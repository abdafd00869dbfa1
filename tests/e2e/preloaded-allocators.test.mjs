// The program under another allocator, preloaded as users run programs (LD_PRELOAD): Debian's
// jemalloc, and the tests' own small allocator (tests/preload-allocator/), which serves nothing
// from glibc's heap. With each it starts, loads its page, relays a call to the fake game server
// and quits 0 on SIGTERM.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { after, before, test } from "node:test";

import { Program, settings } from "./support/harness.mjs";
import { ServerSession } from "./support/server-session.mjs";

const multiarch = { x64: "x86_64-linux-gnu", arm64: "aarch64-linux-gnu" }[process.arch];
const allocators = [
  { name: "Debian's jemalloc", library: `/usr/lib/${multiarch}/libjemalloc.so.2` },
  { name: "the tests' own allocator", library: process.env.POMIZELL_E2E_PRELOAD_ALLOCATOR },
];

const path = "/api/pomizell/desktop-alerts";

let session;

before(async () => {
  session = await ServerSession.start();
  await session.addRoutes([{ method: "GET", path, json: { announcement: "공지" } }]);
});

after(async () => {
  await session?.stop();
});

for (const { name, library } of allocators) {
  test(`under ${name} the program loads its page, relays a call and quits 0`, async () => {
    assert.ok(library && existsSync(library), `no allocator to preload at ${library}`);
    const program = await Program.start({
      launcher: [...session.launcher, "env", `LD_PRELOAD=${library}`],
    });
    try {
      await program.waitForPage();
      const maps = readFileSync(`/proc/${program.process.pid}/maps`, "utf8");
      assert.ok(maps.includes(library), "the allocator is not loaded into the program");
      const url = settings.serverOrigin + path;
      const answer = await program.evaluate(`
        return await window.__POMIZELL_IPC__.invoke("http_request",
          { request: { method: "GET", url: ${JSON.stringify(url)}, body: null } });`);
      assert.equal(answer.status, 200, JSON.stringify(answer));
      assert.equal(answer.body, '{"announcement":"공지"}');
    } catch (error) {
      await program.stop();
      throw error;
    }
    assert.deepEqual(await program.stop(), { code: 0, signal: null }, program.stderr);
  });
}
