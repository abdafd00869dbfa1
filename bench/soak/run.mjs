// Soak benchmark, run inside tests/e2e/desktop-session.sh (see run.sh).
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

import { Program, sleep, sourceDir } from "../../tests/e2e/harness.mjs";
import { startNotificationServer, startPrivateBus } from "../../tests/e2e/private-bus.mjs";
import { ServerSession } from "../../tests/e2e/server-session.mjs";
import { commandName, processTree, pssKiB, ussKiB } from "../startup/memory.mjs";

const runMs = Number(process.env.BENCH_SOAK_MINUTES ?? 120) * 60_000;
const sampleMs = 30_000;
const warmUpMs = 15 * 60_000;
const pace = 0.1;
const panelEveryMs = 2_500;
const noteEveryMs = 90_000;
const launcher = process.env.BENCH_CPUS ? ["taskset", "-c", process.env.BENCH_CPUS] : [];
const snapshotPath = "/api/pomizell/desktop-snapshot";

// The default snapshot with a new video at every poll (each one an alert with a notification)
// and a room count that rises and falls.
function snapshotAnswers(count) {
  const routes = JSON.parse(
    readFileSync(join(sourceDir, "tests/fake-server/default-routes.json"), "utf8"),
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

function sampleProcesses(root) {
  const values = {};
  for (const { pid, name } of processes(root)) {
    values[`${name} PSS MiB`] = pssKiB([pid]) / 1024;
    values[`${name} USS MiB`] = ussKiB([pid]) / 1024;
    values[`${name} threads`] = countEntries(`/proc/${pid}/task`);
    values[`${name} descriptors`] = countEntries(`/proc/${pid}/fd`);
  }
  return values;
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
await session.control("POST", "/__control/sequences", {
  sequences: [{ method: "GET", path: snapshotPath, answers: snapshotAnswers(3000) }],
});
const program = await Program.start({
  launcher: [...session.launcher, ...launcher],
  env: { ...busEnv, POMIZELL_TEST_POLL_PACE: String(pace) },
});
const samples = [];
const timers = [];
try {
  await program.waitForPage();
  const root = program.process.pid;

  let panel = 0;
  timers.push(
    setInterval(() => {
      const labels = ["메모", "할 일", "설정"];
      const label = labels[panel++ % labels.length];
      program
        .evaluate(
          `const button = [...document.querySelectorAll(".pixel-dock button")].find((b) =>
             b.textContent.includes(${JSON.stringify(label)}));
           button?.click();
           return true;`,
        )
        .catch(() => undefined);
    }, panelEveryMs),
  );
  let note = 0;
  timers.push(
    setInterval(async () => {
      const label = `soak-${note++ % 3}`;
      try {
        await program.evaluate(
          `await window.__POMIZELL_IPC__.invoke("open_sticky_note",
             { noteId: ${JSON.stringify(label)}, alwaysOnTop: false }); return true;`,
        );
        await sleep(20_000);
        await program.evaluate(
          `await window.__POMIZELL_IPC__.invoke("close_current_window", {}); return true;`,
          `sticky-${label}`,
        );
      } catch {}
    }, noteEveryMs),
  );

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
    const sample = {
      t: Date.now() - started,
      values: {
        ...sampleProcesses(root),
        "page DOM nodes": page.nodes,
        "alert history": page.alerts,
        "notifications open on the server": openOnServer,
        "notifications shown in the last 30 s": shownSince,
      },
    };
    shownSince = 0;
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
const pssGoal = names.filter((n) => /^(host|WebKitWebProces).* (PSS|USS) MiB$/.test(n));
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
