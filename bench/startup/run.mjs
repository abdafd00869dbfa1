// Start-up benchmark: time from exec to the page's first script, and resident memory of the
// program with its web processes, side by side with a bare WebKitGTK window. Run it inside
// tests/e2e/desktop-session.sh with POMIZELL_E2E_BINARY and BENCH_BASELINE set.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";

import { Program, sleep, waitFor } from "../../tests/e2e/harness.mjs";

const rounds = Number(process.env.BENCH_ROUNDS ?? 5);

function childrenOf(pid) {
  const all = readdirSync("/proc").filter((name) => /^\d+$/.test(name));
  const parents = new Map();
  for (const name of all) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {}
  }
  const tree = new Set([pid]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [child, parent] of parents) {
      if (tree.has(parent) && !tree.has(child)) {
        tree.add(child);
        grew = true;
      }
    }
  }
  return [...tree];
}

function residentKiB(pid) {
  let total = 0;
  for (const member of childrenOf(pid)) {
    try {
      const status = readFileSync(`/proc/${member}/status`, "utf8");
      total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
    } catch {}
  }
  return total;
}

async function measureProgram() {
  const started = Date.now();
  const program = await Program.start();
  const firstScript = await waitFor(
    () =>
      program.evaluate(`const n = performance.getEntriesByType("navigation")[0];
        return n && n.domContentLoadedEventStart > 0 ? performance.timeOrigin + n.domContentLoadedEventStart : 0;`),
    { interval: 20, what: "the first script" },
  );
  await sleep(2000);
  const memory = residentKiB(program.process.pid);
  await program.stop();
  return { startup: firstScript - started, memory };
}

async function measureBaseline() {
  const started = Date.now();
  const child = spawn(process.env.BENCH_BASELINE, [], { stdio: ["ignore", "pipe", "ignore"] });
  let output = "";
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => (output += chunk));
  const firstScript = await waitFor(() => Number(/first-script (\d+(\.\d+)?)/.exec(output)?.[1]), {
    interval: 20,
    what: "the baseline's first script",
  });
  await sleep(2000);
  const memory = residentKiB(child.pid);
  child.kill("SIGTERM");
  return { startup: firstScript - started, memory };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const program = [];
const baseline = [];
for (let round = 0; round < rounds; round++) {
  baseline.push(await measureBaseline());
  program.push(await measureProgram());
}
const report = (name, runs) =>
  `${name}: start-up ${median(runs.map((r) => r.startup)).toFixed(0)} ms, memory ${(
    median(runs.map((r) => r.memory)) / 1024
  ).toFixed(1)} MiB`;
console.log(report("baseline", baseline));
console.log(report("pomizell", program));
const startupRatio = median(program.map((r) => r.startup)) / median(baseline.map((r) => r.startup));
const memoryRatio = median(program.map((r) => r.memory)) / median(baseline.map((r) => r.memory));
console.log(
  `ratio: start-up ${startupRatio.toFixed(2)} x, memory ${memoryRatio.toFixed(2)} x (target 1.3 x)`,
);
