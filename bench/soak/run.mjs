// Soak benchmark, run inside tests/e2e/support/desktop-session.sh (see run.sh).
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

import { Program, sleep, sourceDir } from "../../tests/e2e/support/harness.mjs";
import { startNotificationServer, startPrivateBus } from "../../tests/e2e/support/private-bus.mjs";
import { ServerSession } from "../../tests/e2e/support/server-session.mjs";
import {
  anonymousKiB,
  commandName,
  privateByMapping,
  processTree,
  pssKiB,
  ussKiB,
} from "../startup/memory.mjs";

const runMs = Number(process.env.BENCH_SOAK_MINUTES ?? 120) * 60_000;
const sampleMs = Number(process.env.BENCH_SOAK_SAMPLE_SECONDS ?? 30) * 1000;
const warmUpMs = 15 * 60_000;
const pace = 0.1;
const panelEveryMs = Number(process.env.BENCH_SOAK_PANEL_SECONDS ?? 2.5) * 1000;
const noteEveryMs = Number(process.env.BENCH_SOAK_NOTE_SECONDS ?? 90) * 1000;
// A sticky note stays open for this share of its cycle, as at the default 20 s of 90.
const noteOpenMs = (noteEveryMs * 2) / 9;
// Which load runs: changing server answers (alerts and notifications), panels, sticky notes. One
// at a time tells which of them the memory follows. Two more take the sticky notes apart: "syncs"
// gives the main page the host's sync request that a window's focus brings, every 5 s, without a
// window; "reloads" keeps one sticky note open and loads its page again every note cycle, a new
// document in the same window.
const syncEveryMs = 5_000;
const activities = new Set((process.env.BENCH_SOAK_ACTIVITIES ?? "alerts,panels,notes").split(","));
// With BENCH_SOAK_JS_HEAP=1 the JavaScript engine logs its collections, and each sample also gives
// the page's JavaScript heap after its last full collection: memory that grows while that stays
// flat is held outside JavaScript.
const jsHeap = process.env.BENCH_SOAK_JS_HEAP === "1";
const launcher = process.env.BENCH_CPUS ? ["taskset", "-c", process.env.BENCH_CPUS] : [];
const snapshotPath = "/api/pomizell/desktop-snapshot";

// The default snapshot with a new video at every poll (each one an alert with a notification)
// and a room count that rises and falls.
function snapshotAnswers(count) {
  const routes = JSON.parse(
    readFileSync(join(sourceDir, "tests/peers/game-server/default-routes.json"), "utf8"),
  );
  const base = routes.find((route) => route.path === snapshotPath).json;
  return Array.from({ length: count }, (_, i) => {
    const snapshot = structuredClone(base);
    snapshot.youtube.latestVideo = {
      id: `soak-${i}`,
      title: `포미의 하루 ${i}: <b>새 영상</b> ${"가".repeat(i % 200)}`,
      url: `https://video.example/watch?v=soak-${i}`,
    };
    snapshot.onAir.games["pomi-dash"].roomCount = i % 4;
    return { json: snapshot };
  });
}

function countEntries(dir) {
  try {
    return readdirSync(dir).length;
  } catch {
    return 0;
  }
}

// The host, each web process and the network process, by a name of their own.
function processes(root) {
  const named = [];
  const seen = new Map();
  for (const pid of processTree(root)) {
    const name = pid === root ? "host" : commandName(pid);
    if (!/^(host|WebKitWebProces|WebKitNetworkP)/.test(name)) continue;
    const index = seen.get(name) ?? 0;
    seen.set(name, index + 1);
    named.push({ pid, name: index === 0 ? name : `${name}#${index}` });
  }
  return named;
}

// Each process's figures, and each web process's private memory by mapping.
function sampleProcesses(root) {
  const values = {};
  const webMappings = new Map();
  for (const { pid, name } of processes(root)) {
    const mappings = privateByMapping(pid);
    values[`${name} PSS MiB`] = pssKiB([pid]) / 1024;
    values[`${name} USS MiB`] = ussKiB([pid]) / 1024;
    values[`${name} anonymous MiB`] = anonymousKiB(mappings) / 1024;
    values[`${name} threads`] = countEntries(`/proc/${pid}/task`);
    values[`${name} descriptors`] = countEntries(`/proc/${pid}/fd`);
    if (name.startsWith("WebKitWebProces")) webMappings.set(name, mappings);
  }
  return { values, webMappings };
}

// The heap after the last full collection of the engine that collects most (the pages' own; the
// web process has others for workers), read from the program's standard error.
const collections = { read: 0, kind: new Map(), lastFull: new Map(), fullCount: new Map() };
function jsHeapMiB(stderr) {
  const end = stderr.lastIndexOf("\n") + 1;
  for (const line of stderr.slice(collections.read, end).split("\n")) {
    const start = /^\[GC<(0x[0-9a-f]+)>: START \w+ \d+kb => (\w+)/.exec(line);
    if (start) {
      collections.kind.set(start[1], start[2]);
      continue;
    }
    const done = /^\[GC<(0x[0-9a-f]+)>: .*=> (\d+)kb, p=.* END\]/.exec(line);
    if (done && collections.kind.get(done[1]) === "FullCollection") {
      collections.lastFull.set(done[1], Number(done[2]));
      collections.fullCount.set(done[1], (collections.fullCount.get(done[1]) ?? 0) + 1);
    }
  }
  collections.read = Math.max(collections.read, end);
  const [busiest] = [...collections.fullCount].sort((a, b) => b[1] - a[1])[0] ?? [];
  return busiest ? collections.lastFull.get(busiest) / 1024 : NaN;
}

// Least-squares slope of value over time, per hour.
function slopePerHour(points) {
  if (points.length < 2) return 0;
  const n = points.length;
  const mt = points.reduce((s, p) => s + p.t, 0) / n;
  const mv = points.reduce((s, p) => s + p.v, 0) / n;
  let num = 0;
  let den = 0;
  for (const p of points) {
    num += (p.t - mt) * (p.v - mv);
    den += (p.t - mt) ** 2;
  }
  return den === 0 ? 0 : (num / den) * 3_600_000;
}

const { bus, env: busEnv } = await startPrivateBus();
let openOnServer = 0;
let shownSince = 0;
const notificationServer = await startNotificationServer("keeping_notification_server.py", {
  env: busEnv,
  flags: ["--capacity", "20"],
  onMessage: (message) => {
    if (typeof message.open === "number") openOnServer = message.open;
    if (message.call === "Notify" && message.id > 0) shownSince += 1;
  },
});
const session = await ServerSession.start();
if (activities.has("alerts")) {
  await session.control("POST", "/__control/sequences", {
    sequences: [{ method: "GET", path: snapshotPath, answers: snapshotAnswers(3000) }],
  });
}
const program = await Program.start({
  launcher: [...session.launcher, ...launcher],
  env: {
    ...busEnv,
    POMIZELL_TEST_POLL_PACE: String(pace),
    ...(jsHeap ? { JSC_logGC: "true" } : {}),
  },
});
const samples = [];
const timers = [];
// Each web process's private memory by mapping, at the half of the run and at the end.
const firstMappings = new Map();
const lastMappings = new Map();
try {
  await program.waitForPage();
  const root = program.process.pid;

  const panelLabels = (process.env.BENCH_SOAK_PANELS ?? "메모,할 일,설정").split(",");
  let panel = 0;
  const togglePanel = () => {
    const label = panelLabels[panel++ % panelLabels.length];
    program
      .evaluate(
        `const button = [...document.querySelectorAll(".pixel-dock button")].find((b) =>
           b.textContent.includes(${JSON.stringify(label)}));
         button?.click();
         return true;`,
      )
      .catch(() => undefined);
  };
  let note = 0;
  const openNote = (noteId) =>
    program.evaluate(
      `await window.__POMIZELL_IPC__.invoke("open_sticky_note",
         { noteId: ${JSON.stringify(noteId)}, alwaysOnTop: false }); return true;`,
    );
  const openAndCloseNote = async () => {
    const label = `soak-${note++ % 3}`;
    try {
      await openNote(label);
      await sleep(noteOpenMs);
      await program.evaluate(
        `await window.__POMIZELL_IPC__.invoke("close_current_window", {}); return true;`,
        `sticky-${label}`,
      );
    } catch {}
  };
  const requestSync = () =>
    program
      .evaluate(`window.__POMIZELL_IPC__.deliver("desktop-sync-request", null); return true;`)
      .catch(() => undefined);
  const reloadNote = () =>
    program
      .evaluate(`setTimeout(() => location.reload(), 10); return true;`, "sticky-soak-reloaded")
      .catch(() => undefined);
  if (activities.has("panels")) timers.push(setInterval(togglePanel, panelEveryMs));
  if (activities.has("notes")) timers.push(setInterval(openAndCloseNote, noteEveryMs));
  if (activities.has("syncs")) timers.push(setInterval(requestSync, syncEveryMs));
  if (activities.has("reloads")) {
    await openNote("soak-reloaded").catch(() => undefined);
    timers.push(setInterval(reloadNote, noteEveryMs));
  }

  const started = Date.now();
  while (Date.now() - started < runMs) {
    await sleep(sampleMs);
    const page = await program
      .evaluate(
        `const stored = JSON.parse(localStorage.getItem("pomizell.alert-history.v1") ?? "{}");
         return { nodes: document.getElementsByTagName("*").length,
                  alerts: (stored.alerts ?? []).length };`,
      )
      .catch(() => ({ nodes: NaN, alerts: NaN }));
    const measured = sampleProcesses(root);
    const sample = {
      t: Date.now() - started,
      values: {
        ...measured.values,
        ...(jsHeap ? { "page JS heap MiB": jsHeapMiB(program.stderr) } : {}),
        "page DOM nodes": page.nodes,
        "alert history": page.alerts,
        "notifications open on the server": openOnServer,
        "notifications shown in the last 30 s": shownSince,
      },
    };
    shownSince = 0;
    for (const [name, mappings] of measured.webMappings) {
      if (!firstMappings.has(name) || sample.t < runMs / 2) firstMappings.set(name, mappings);
      lastMappings.set(name, mappings);
    }
    samples.push(sample);
    console.log(
      `${(sample.t / 60_000).toFixed(1)} min ${Object.entries(sample.values)
        .map(([name, value]) => `${name}=${Number.isInteger(value) ? value : value.toFixed(1)}`)
        .join(" ")}`,
    );
  }
} finally {
  for (const timer of timers) clearInterval(timer);
  await program.stop();
  await session.stop();
  notificationServer.kill();
  bus.kill();
}

const lastT = samples.at(-1)?.t ?? 0;
const secondHalf = samples.filter((s) => s.t >= lastT / 2);
const afterWarmUp = samples.filter((s) => s.t >= warmUpMs);
const names = [...new Set(samples.flatMap((s) => Object.keys(s.values)))];
console.log(
  `\nrun of ${(lastT / 60_000).toFixed(1)} min, ${samples.length} samples; ` +
    `slope per hour over the second half (${secondHalf.length} samples)` +
    (afterWarmUp.length > 1 ? " and after the first 15 minutes" : ""),
);
const slopes = {};
for (const name of names) {
  const points = (set) =>
    set.filter((s) => Number.isFinite(s.values[name])).map((s) => ({ t: s.t, v: s.values[name] }));
  slopes[name] = slopePerHour(points(secondHalf));
  const first = samples.find((s) => name in s.values)?.values[name];
  const last = samples.at(-1)?.values[name];
  const warm = afterWarmUp.length > 1 ? ` | ${slopePerHour(points(afterWarmUp)).toFixed(2)}` : "";
  console.log(
    `  ${name.padEnd(42)} ${slopes[name].toFixed(2).padStart(9)}/h${warm}  (first ${first?.toFixed?.(1)}, last ${last?.toFixed?.(1)})`,
  );
}
for (const [name, last] of lastMappings) {
  const first = firstMappings.get(name);
  const grown = [...new Set([...first.keys(), ...last.keys()])]
    .map((kind) => [kind, ((last.get(kind) ?? 0) - (first.get(kind) ?? 0)) / 1024])
    .filter(([, change]) => Math.abs(change) >= 0.5)
    .sort((a, b) => Math.abs(b[1]) - Math.abs(a[1]))
    .slice(0, 10);
  console.log(`\n${name} private memory over the second half, by mapping (MiB):`);
  for (const [kind, change] of grown)
    console.log(`  ${kind.padEnd(40)} ${change.toFixed(1).padStart(8)}`);
}
const pssGoal = names.filter((n) => /^(host|WebKitWebProces).* (PSS|USS|anonymous) MiB$/.test(n));
const flatGoal = names.filter((n) => / (threads|descriptors)$/.test(n));
const silent = samples.filter((s) => s.values["notifications shown in the last 30 s"] === 0).length;
console.log("\ngoals (second half):");
for (const name of pssGoal) {
  console.log(`  ${name}: ${slopes[name].toFixed(2)} MiB/h (goal at most 5)`);
}
for (const name of flatGoal) {
  console.log(`  ${name}: ${slopes[name].toFixed(2)}/h (goal flat)`);
}
console.log(`  30-s samples without a notification shown: ${silent} of ${samples.length} (goal 0)`);
