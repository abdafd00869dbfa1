// Start-up benchmark, run inside tests/e2e/support/desktop-session.sh (see run.sh). Three programs in
// alternating rounds:
//   empty      a bare WebKitGTK window with a trivial page
//   same-page  a bare WebKitGTK window with the main widget's options serving the program's built
//              page from memory, in the fake game server's namespace (so it shows the same view)
//   pomizell   the program (its test build, driven through the control channel), in the same
//              namespace
// Each run: exec to DOMContentLoaded, exec to the load event, exec to the fonts being in, summed
// PSS and distinct physical pages of the process tree once the page has settled. Every side is
// probed the same way and not before its load: each reports its own finished load on a pipe (the
// program's test build on POMIZELL_TEST_LOADS_FD, the bare window on its standard output), and
// only then does the same probe run once in its page. Then the program alone: distinct pages as three sticky notes open one after another, and
// the start-up trace of the host. Figures are medians with their range.
import { mkdtempSync } from "node:fs";
import { join } from "node:path";

import { Program, sleep } from "../../tests/e2e/support/harness.mjs";
import { ServerSession } from "../../tests/e2e/support/server-session.mjs";
import { median, spread } from "../figures.mjs";
import { Baseline } from "./baseline.mjs";
import { treeMemory } from "./memory.mjs";

const rounds = Number(process.env.BENCH_ROUNDS ?? 7);
const settleMs = Number(process.env.BENCH_SETTLE_MS ?? 2000);
const stickyRuns = Number(process.env.BENCH_STICKY_RUNS ?? 3);
// "taskset -c 2-5" style pinning of every measured program, when asked for.
const launcher = process.env.BENCH_CPUS ? ["taskset", "-c", process.env.BENCH_CPUS] : [];

// The probe every side runs in its page once the load has finished.
const timingProbe = `
  if (document.readyState !== "complete")
    await new Promise((resolve) => addEventListener("load", resolve, { once: true }));
  // Two frames after the load the first view has been laid out and has asked for its fonts.
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  await document.fonts.ready;
  const fontsReady = performance.now();
  await new Promise((resolve) => setTimeout(resolve, 0));
  const n = performance.getEntriesByType("navigation")[0];
  return JSON.stringify({
    domContentLoaded: performance.timeOrigin + n.domContentLoadedEventStart,
    load: performance.timeOrigin + n.loadEventEnd,
    fontsReady: performance.timeOrigin + fontsReady,
    fonts: [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family),
  });`;

function relative(timings, started) {
  return {
    domContentLoaded: timings.domContentLoaded - started,
    load: timings.load - started,
    fontsReady: timings.fontsReady - started,
    fonts: timings.fonts,
  };
}

// A fresh data folder for each run, so that no run finds what an earlier one stored.
const freshDataFolder = () =>
  mkdtempSync(
    join(process.env.POMIZELL_SESSION_DIR ?? process.env.XDG_RUNTIME_DIR, "startup-data-"),
  );

async function measureBaseline(args, namespace = []) {
  const baseline = Baseline.start({
    args,
    launcher: [...namespace, ...launcher],
    env: { XDG_DATA_HOME: freshDataFolder() },
  });
  const started = baseline.startedAt;
  const marks = await baseline.loaded(1);
  const timings = relative(JSON.parse(await baseline.evaluate(timingProbe)), started);
  const trace = traceFrom(marks, started);
  await sleep(settleMs);
  const memory = treeMemory(baseline.pid);
  await baseline.stop();
  return { ...timings, ...memory, trace };
}

async function startProgram(namespace = [], binary = undefined) {
  // As the bare windows do, the program says on a pipe when its page has loaded; the control
  // channel is connected only then, so nothing reaches the program while it starts.
  const program = await Program.start({
    launcher: [...namespace, ...launcher],
    binary,
    env: { XDG_DATA_HOME: freshDataFolder() },
    loads: true,
    connect: false,
  });
  const started = program.startedAt;
  const marks = await program.loads.loaded("main", 1);
  await program.connect();
  const line = await program.evaluate(timingProbe);
  const timings = relative(JSON.parse(line), started);
  return { program, started, timings, marks };
}

async function measureProgram(namespace, binary) {
  const { program, started, timings, marks } = await startProgram(namespace, binary);
  await sleep(settleMs);
  const memory = treeMemory(program.process.pid);
  await program.stop();
  return { ...timings, ...memory, trace: traceFrom(marks, started) };
}

function traceFrom(marks, started) {
  return Object.fromEntries(marks.map(({ what, at }) => [what, at - started]));
}

const openNote = (noteId) => `
  return await window.__POMIZELL_IPC__.invoke("open_sticky_note", { noteId: ${JSON.stringify(noteId)}, alwaysOnTop: false });`;

async function measureStickyNotes() {
  const { program } = await startProgram();
  await sleep(settleMs);
  const steps = [treeMemory(program.process.pid)];
  for (const note of ["bench-1", "bench-2", "bench-3"]) {
    await program.evaluate(openNote(note));
    await program.loads.loaded(`sticky-${note}`, 1);
    await program.evaluate(timingProbe, `sticky-${note}`);
    await sleep(settleMs);
    steps.push(treeMemory(program.process.pid));
  }
  for (const note of ["bench-1", "bench-2", "bench-3"]) {
    await program
      .evaluate(
        `return await window.__POMIZELL_IPC__.invoke("close_current_window", {});`,
        `sticky-${note}`,
      )
      .catch(() => {});
  }
  await program.stop();
  return steps;
}

const session = await ServerSession.start();
const kinds = {
  empty: () => measureBaseline([]),
  "same-page": () => measureBaseline(["--page", process.env.BENCH_PAGE_DIR], session.launcher),
  pomizell: () => measureProgram(session.launcher),
  // Another build of the program (main's, say), measured in the same rounds.
  ...(process.env.BENCH_STARTUP_BEFORE_BINARY
    ? {
        before: () => measureProgram(session.launcher, process.env.BENCH_STARTUP_BEFORE_BINARY),
      }
    : {}),
};
const runs = Object.fromEntries(Object.keys(kinds).map((kind) => [kind, []]));
try {
  // Each round starts one kind later than the one before, so that no kind always follows the same
  // other one (whose processes may still be ending) or always comes first.
  const order = Object.entries(kinds);
  for (let round = 0; round < rounds; round++) {
    const shift = round % order.length;
    for (const [kind, measure] of [...order.slice(shift), ...order.slice(0, shift)]) {
      runs[kind].push(await measure());
    }
  }
} finally {
  await session.stop();
}

console.log(`${rounds} alternating rounds; medians [min-max]; times from exec, memory of the tree`);
for (const [kind, list] of Object.entries(runs)) {
  console.log(
    `${kind.padEnd(10)} DOMContentLoaded ${spread(list.map((r) => r.domContentLoaded))} ms, ` +
      `load ${spread(list.map((r) => r.load))} ms, fonts ${spread(list.map((r) => r.fontsReady))} ms, ` +
      `PSS ${spread(
        list.map((r) => r.pssKiB),
        1024,
        1,
      )} MiB, ` +
      `distinct ${spread(
        list.map((r) => r.distinctKiB),
        1024,
        1,
      )} MiB, ` +
      `web processes ${median(list.map((r) => r.webProcesses))}`,
  );
}
for (const kind of ["same-page", "pomizell"])
  console.log(`${kind} fonts in the first view: ${runs[kind][0].fonts.join(", ") || "none"}`);
const ratio = (field, kind = "pomizell") =>
  (
    median(runs[kind].map((r) => r[field])) / median(runs["same-page"].map((r) => r[field]))
  ).toFixed(2);
for (const kind of ["pomizell", "before"].filter((k) => runs[k])) {
  console.log(
    `${kind} / same-page: DOMContentLoaded ${ratio("domContentLoaded", kind)} x, ` +
      `load ${ratio("load", kind)} x, fonts ${ratio("fontsReady", kind)} x, ` +
      `PSS ${ratio("pssKiB", kind)} x, distinct ${ratio("distinctKiB", kind)} x`,
  );
}

for (const kind of ["same-page", "pomizell", "before"].filter((k) => runs[k])) {
  const traced = runs[kind].map((r) => r.trace).filter(Boolean);
  if (!traced.length) continue;
  console.log(`${kind} start-up trace (ms from exec, medians [min-max]):`);
  for (const what of [...new Set(traced.flatMap((t) => Object.keys(t)))]) {
    const times = traced.map((t) => t[what]).filter((at) => at !== undefined);
    console.log(`  ${spread(times, 1, 1).padEnd(24)} ${what}`);
  }
}

if (stickyRuns > 0) {
  const notes = [];
  for (let run = 0; run < stickyRuns; run++) notes.push(await measureStickyNotes());
  console.log(`sticky notes (${stickyRuns} runs): distinct pages added by each, MiB`);
  for (let note = 1; note <= 3; note++) {
    const added = notes.map((steps) => steps[note].distinctKiB - steps[note - 1].distinctKiB);
    const processes = median(notes.map((steps) => steps[note].webProcesses));
    console.log(`  note ${note}: ${spread(added, 1024, 1)} (web processes then: ${processes})`);
  }
}
