// Quit from the tray, again and again: each round starts the program, waits for its page and its
// tray item, moves the main window and quits through the tray menu; every round must end with exit
// code 0. The move starts a layout save that waits 350 ms for the window to stay still, and the
// rounds quit at different points of that wait, so that the save is under way while the program
// ends. The suite runs a few rounds; POMIZELL_QUIT_ROUNDS=50 runs the long form by hand.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Program, findWindow, sleep, waitFor, x } from "./support/harness.mjs";
import { TrayHost } from "../peers/tray-host.mjs";

const rounds = Number(process.env.POMIZELL_QUIT_ROUNDS ?? 4);

let tray;
before(async () => {
  tray = await TrayHost.start();
});
after(() => tray?.stop());

const registrations = () => tray.events.filter((e) => e.event === "registered").length;

async function moveThenQuit(program, round, registered) {
  await waitFor(() => registrations() > registered, { what: "the item's registration" });
  const entries = await tray.request({ op: "layout" });
  const quit = entries.find((e) => e.label === "포미젤 종료");
  const id = await findWindow("포미젤");
  await x("xdotool", "windowmove", id, String(100 + round), String(80 + round));
  await sleep((round * 97) % 350);
  await tray.request({ op: "click", id: quit.id });
  return Promise.race([
    program.exited,
    new Promise((resolve) => setTimeout(() => resolve("still running"), 10000)),
  ]);
}

test(`${rounds} rounds of start, page shown, window moved, quit from the tray all end with exit code 0`, async () => {
  for (let round = 1; round <= rounds; round++) {
    const registered = registrations();
    const program = await Program.start();
    try {
      await program.waitForPage();
      assert.deepEqual(
        await moveThenQuit(program, round, registered),
        { code: 0, signal: null },
        `round ${round}`,
      );
    } finally {
      await program.stop();
    }
  }
});
