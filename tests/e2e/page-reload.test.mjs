// A reload of the main page while its polls are under way: afterwards the page polls as one page,
// not as two. A poll that was waiting for the server when its page went must not set its next run
// in the page that came after it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Program, sleep, waitFor } from "./support/harness.mjs";
import { ServerSession } from "./support/server-session.mjs";

// At this pace the snapshot poll runs every 0.6 s and the community poll every 1.2 s.
const pace = 0.01;
const polls = [
  { path: "/api/pomizell/desktop-snapshot", intervalMs: 600 },
  { path: "/api/pomizell/community", intervalMs: 1200 },
];
const countedMs = 3600;

let session;

before(async () => {
  session = await ServerSession.start();
});

after(async () => {
  await session?.stop();
});

// The polls' answers, held back until the test lets them go: the first page's polls still wait
// for them when the page reloads.
async function holdAnswers() {
  const defaults = (
    await import("../peers/game-server/default-routes.json", {
      with: { type: "json" },
    })
  ).default;
  await session.addRoutes(
    polls.map(({ path }) => ({
      ...defaults.find((route) => route.path === path),
      holdBody: "polls",
    })),
  );
}

test("a reload while the first page's polls wait for the server leaves one poll of each kind", async () => {
  await session.reset();
  await holdAnswers();
  const program = await Program.start({
    launcher: session.launcher,
    env: { POMIZELL_TEST_POLL_PACE: String(pace) },
    loads: true,
    connect: false,
  });
  try {
    await program.loads.loaded("main", 1);
    await program.connect();
    await waitFor(
      async () => {
        const asked = new Set((await session.log()).map((entry) => entry.path));
        return polls.every(({ path }) => asked.has(path));
      },
      { what: "the first page's polls at the server" },
    );
    await program.evaluate("location.reload(); return true;").catch(() => {});
    await program.loads.loaded("main", 2);
    // The first page's polls get their answers only now, after their page has gone.
    await session.release("polls");
    await session.reset();
    await sleep(1500);
    await session.reset();
    await sleep(countedMs);
    const log = await session.log();
    for (const { path, intervalMs } of polls) {
      const times = log.filter((entry) => entry.path === path).map((entry) => entry.time);
      const gaps = times.slice(1).map((time, index) => time - times[index]);
      assert.ok(times.length >= 2, `${path}: ${times.length} requests`);
      assert.ok(
        gaps.every((gap) => gap > intervalMs / 2),
        `${path} ran twice over: ${times.length} requests in ${countedMs} ms, gaps ${gaps.join(", ")} ms`,
      );
    }
  } finally {
    await program.stop();
  }
});
