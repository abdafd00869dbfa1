// Idle benchmark, run inside tests/e2e/desktop-session.sh (see run.sh). Three phases of equal
// length, one after another:
//   bare      the bare WebKitGTK window of bench/startup, showing its trivial page
//   visible   the program with its main widget shown, polling the fake game server
//   hidden    the same program with the main window hidden
// Each phase reports the CPU time of the whole process tree (host, web and network processes) as
// a share of one core, and its wake-ups: context switches of every thread, per second.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";

import { Program, sleep, waitFor } from "../../tests/e2e/harness.mjs";
import { ServerSession } from "../../tests/e2e/server-session.mjs";
import { commandName, processTree } from "../startup/memory.mjs";

const phaseMs = Number(process.env.BENCH_IDLE_MINUTES ?? 10) * 60_000;
const settleMs = 10_000;
const launcher = process.env.BENCH_CPUS ? ["taskset", "-c", process.env.BENCH_CPUS] : [];
const ticksPerSecond = 100;

function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

// Context switches of every thread of a process, by thread id.
function threadSwitches(pid) {
  const counts = new Map();
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return counts;
  }
  for (const task of tasks) {
    try {
      const status = readFileSync(`/proc/${pid}/task/${task}/status`, "utf8");
      let total = 0;
      for (const kind of ["voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"]) {
        total += Number(new RegExp(`^${kind}:\\s+(\\d+)`, "m").exec(status)?.[1] ?? 0);
      }
      counts.set(`${pid}/${task}`, total);
    } catch {}
  }
  return counts;
}

// Wake-ups over a phase: threads are sampled every few seconds, so that threads that come and go
// during the phase count too (a thread born in the phase counts from zero).
function switchTracker(root) {
  const threads = new Map();
  const read = (born) => {
    for (const pid of processTree(root)) {
      const name = commandName(pid) || String(pid);
      for (const [tid, count] of threadSwitches(pid)) {
        const known = threads.get(tid);
        if (known) known.last = count;
        else threads.set(tid, { name, first: born ? 0 : count, last: count });
      }
    }
  };
  read(false);
  const timer = setInterval(() => read(true), 2_000);
  return () => {
    clearInterval(timer);
    read(true);
    const byProcess = {};
    for (const { name, first, last } of threads.values()) {
      byProcess[name] = (byProcess[name] ?? 0) + (last - first);
    }
    return byProcess;
  };
}

function cpuByProcess(root) {
  const byProcess = {};
  for (const pid of processTree(root)) {
    const name = commandName(pid) || String(pid);
    byProcess[name] = (byProcess[name] ?? 0) + cpuTicks(pid);
  }
  return byProcess;
}

async function measure(root, label) {
  await sleep(settleMs);
  const before = cpuByProcess(root);
  const switches = switchTracker(root);
  const started = Date.now();
  await sleep(phaseMs);
  const after = cpuByProcess(root);
  const switched = switches();
  const seconds = (Date.now() - started) / 1000;
  const rows = Object.keys(after).map((name) => ({
    name,
    cpu: (after[name] - (before[name] ?? 0)) / ticksPerSecond / seconds,
    wakeups: (switched[name] ?? 0) / seconds,
  }));
  const total = rows.reduce(
    (sum, row) => ({ cpu: sum.cpu + row.cpu, wakeups: sum.wakeups + row.wakeups }),
    { cpu: 0, wakeups: 0 },
  );
  return { label, seconds, rows, total };
}

function report(result) {
  const percent = (share) => `${(share * 100).toFixed(3)} %`;
  console.log(
    `${result.label.padEnd(8)} ${percent(result.total.cpu)} of one core, ` +
      `${result.total.wakeups.toFixed(1)} wake-ups/s over ${result.seconds.toFixed(0)} s`,
  );
  for (const row of result.rows) {
    console.log(`  ${row.name.padEnd(18)} ${percent(row.cpu)}, ${row.wakeups.toFixed(1)}/s`);
  }
}

async function measureBare() {
  const [file, ...args] = [...launcher, process.env.BENCH_BASELINE];
  const child = spawn(file, args, { stdio: ["ignore", "pipe", "inherit"] });
  let output = "";
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => (output += chunk));
  await waitFor(() => /^timings /m.test(output), {
    what: "the bare window's page",
  });
  const result = await measure(child.pid, "bare");
  child.kill("SIGTERM");
  await new Promise((resolve) => child.once("exit", resolve));
  return result;
}

async function measureProgram(session) {
  const program = await Program.start({
    launcher: [...session.launcher, ...launcher],
  });
  await program.waitForPage();
  const pid = program.process.pid;
  const visible = await measure(pid, "visible");
  await program.evaluate(`await window.__POMIZELL_IPC__.invoke("shell:window/hide"); return true;`);
  const state = await program.evaluate("return document.visibilityState");
  const hidden = await measure(pid, "hidden");
  await program.stop();
  return { visible, hidden, state };
}

const bare = await measureBare();
const session = await ServerSession.start();
let program;
try {
  program = await measureProgram(session);
} finally {
  await session.stop();
}

console.log(`phases of ${(phaseMs / 60_000).toFixed(1)} min; CPU as a share of one core`);
for (const result of [bare, program.visible, program.hidden]) report(result);
console.log(`page visibility while hidden: ${program.state}`);
const ratio = (a, b) => (b.total.cpu > 0 ? (a.total.cpu / b.total.cpu).toFixed(2) : "n/a");
console.log(
  `hidden / bare CPU ${ratio(program.hidden, bare)} x (goal at most 1.05); ` +
    `visible ${(program.visible.total.cpu * 100).toFixed(3)} % (goal at most 1 %)`,
);
