// Idle benchmark, run inside tests/e2e/support/desktop-session.sh (see run.sh). The program beside the
// bare WebKitGTK window of bench/startup showing the same built page with the main widget's window
// options, both in the fake game server's namespace, so both show the same view and poll the
// same server. Four states, each side brought to it the same way:
//   clock    the clock in the bubble (no alert on the server)
//   alert    an unread room alert in the bubble
//   panel    the alert in the bubble and the memo pad open
//   hidden   the window hidden
// Sides take turns in alternating rounds; each round measures every side in every state for
// BENCH_IDLE_MINUTES / BENCH_IDLE_ROUNDS. CPU is the kernel's nanosecond count of every thread of
// the side's process tree (host or baseline, web and network processes) plus the X server's, as a
// share of one core; wake-ups are the times those threads were scheduled in, per second. Figures
// are medians over the rounds with their range. Each rendering path runs on its own:
//   plain        WebKit without accelerated compositing, as the tests run it
//   composited   WebKit's default
import { mkdtempSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

import { Program, sleep, waitFor } from "../../tests/e2e/support/harness.mjs";
import { ServerSession } from "../../tests/e2e/support/server-session.mjs";
import { median, spread } from "../figures.mjs";
import { Baseline } from "../startup/baseline.mjs";
import { commandName, processTree } from "../startup/memory.mjs";

const phaseMs = Number(process.env.BENCH_IDLE_MINUTES ?? 3) * 60_000;
const rounds = Number(process.env.BENCH_IDLE_ROUNDS ?? 3);
const sliceMs = phaseMs / rounds;
const settleMs = Number(process.env.BENCH_IDLE_SETTLE_MS ?? 10_000);
const paths = (process.env.BENCH_IDLE_PATHS ?? "plain,composited").split(",");
const launcher = process.env.BENCH_CPUS ? ["taskset", "-c", process.env.BENCH_CPUS] : [];
const states = ["clock", "alert", "panel", "hidden"];

// Every run starts from empty web storage: no alert seen before, no panel left open.
const freshDataFolder = () =>
  mkdtempSync(join(process.env.POMIZELL_SESSION_DIR ?? process.env.XDG_RUNTIME_DIR, "idle-data-"));

// Per thread: nanoseconds on a CPU and the number of times it was scheduled in.
function threadCounters(pid) {
  const counters = new Map();
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return counters;
  }
  for (const task of tasks) {
    try {
      const [ns, , slices] = readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8")
        .trim()
        .split(" ")
        .map(Number);
      counters.set(`${pid}/${task}`, { ns, slices });
    } catch {}
  }
  return counters;
}

// The X server of this session, which desktop-session.sh names.
function xServerPid() {
  const pid = Number(process.env.POMIZELL_X_SERVER_PID);
  if (!pid) throw new Error("no X server: run inside tests/e2e/support/desktop-session.sh");
  return pid;
}

// CPU and wake-ups over a slice, by process name. Threads are read every two seconds, so that
// threads that come and go within the slice count too (one born in it counts from zero).
async function measure(root, xServer) {
  const threads = new Map();
  const read = (born) => {
    const pids = [
      ...processTree(root).map((pid) => [pid, commandName(pid)]),
      [xServer, "X server"],
    ];
    for (const [pid, name] of pids) {
      for (const [tid, now] of threadCounters(pid)) {
        const known = threads.get(tid);
        if (known) known.last = now;
        else threads.set(tid, { name: name || String(pid), first: born ? null : now, last: now });
      }
    }
  };
  read(false);
  const started = process.hrtime.bigint();
  const timer = setInterval(() => read(true), 2_000);
  await sleep(sliceMs);
  clearInterval(timer);
  read(true);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const byProcess = {};
  for (const { name, first, last } of threads.values()) {
    const entry = (byProcess[name] ??= { cpu: 0, wakeups: 0 });
    entry.cpu += (last.ns - (first?.ns ?? 0)) / 1e9 / seconds;
    entry.wakeups += (last.slices - (first?.slices ?? 0)) / seconds;
  }
  const total = Object.values(byProcess).reduce(
    (sum, row) => ({ cpu: sum.cpu + row.cpu, wakeups: sum.wakeups + row.wakeups }),
    { cpu: 0, wakeups: 0 },
  );
  return { ...total, byProcess };
}

// The server's answers of each state: none with a room for the clock, the defaults otherwise.
const defaultRoutes = JSON.parse(
  readFileSync(
    new URL("../../tests/peers/game-server/default-routes.json", import.meta.url),
    "utf8",
  ),
);
const snapshot = structuredClone(
  defaultRoutes.find((route) => route.path === "/api/pomizell/desktop-snapshot"),
);
for (const game of Object.values(snapshot.json.onAir.games)) game.roomCount = 0;
const noRooms = [
  snapshot,
  ...["pomi-dash", "star-quiz", "cloud-tower", "moon-draw", "seed-farm"].map((game) => ({
    method: "GET",
    path: `/api/games/${game}/room`,
    json: { error: "no room" },
  })),
  { method: "GET", path: "/api/relay/room", json: { error: "no room" } },
];

// The page's view, read the same way on both sides.
const viewProbe = `
  const bubble = document.querySelector(".speech-bubble");
  return {
    bubble: bubble?.dataset.kind ?? null,
    service: bubble?.dataset.service === "true",
    text: bubble?.textContent ?? "",
    avatar: document.querySelector(".avatar")?.dataset.ready === "true",
    panel: !!document.querySelector(".panel-scrim, [role='dialog']"),
    visible: document.visibilityState,
  };`;
const quietSettings = `
  localStorage.setItem("pomizell-desktop:settings:v1", JSON.stringify({ notifications: false }));
  location.reload();
  return true;`;
const openMemoPad = `
  const button = [...document.querySelectorAll(".pixel-dock button")]
    .find((b) => /메모/.test(b.textContent ?? ""));
  button?.click();
  return !!button;`;

const wanted = {
  clock: (view) => view.avatar && view.bubble === "clock",
  alert: (view) => view.avatar && view.bubble !== "clock" && view.bubble !== null,
};

// The two kinds of side, each able to load the page, read it, hide and stop. Both report their
// finished loads on a pipe (LoadReports), so either is brought to its page the same way and the
// same view probe then runs in each.
const sides = {
  async program(session, binary) {
    const program = await Program.start({
      launcher: [...session.launcher, ...launcher],
      binary,
      env: { XDG_DATA_HOME: freshDataFolder() },
      loads: true,
      connect: false,
    });
    await program.loads.loaded("main", 1);
    await program.connect();
    return {
      pid: program.process.pid,
      evaluate: (body) => program.evaluate(body),
      reload: async (body) => {
        const loads = program.loads.count("main");
        await program.evaluate(body).catch(() => {});
        await program.loads.loaded("main", loads + 1);
      },
      hide: () =>
        program.evaluate(`await window.__POMIZELL_IPC__.invoke("shell:window/hide"); return true;`),
      stop: () => program.stop(),
    };
  },
  async bare(session) {
    const baseline = Baseline.start({
      args: ["--page", process.env.BENCH_PAGE_DIR],
      launcher: [...session.launcher, ...launcher],
      env: { XDG_DATA_HOME: freshDataFolder() },
    });
    await baseline.loaded(1);
    return {
      pid: baseline.pid,
      evaluate: (body) => baseline.evaluate(body),
      reload: async (body) => {
        const loads = baseline.loads.count("main");
        await baseline.evaluate(body).catch(() => {});
        await baseline.loaded(loads + 1);
      },
      hide: () => baseline.hide(),
      stop: () => baseline.stop(),
    };
  },
};

async function viewOf(side, check, what) {
  let last;
  try {
    return await waitFor(
      async () => {
        last = await side.evaluate(viewProbe);
        return check(last) && last;
      },
      { timeout: 60_000, interval: 250, what },
    );
  } catch (error) {
    throw new Error(`${error.message}; the view: ${JSON.stringify(last)}`);
  }
}

// One side through the four states: a run on a quiet server for the clock, then one on the
// default server for the alert, the open panel and the hidden window.
async function measureSide(session, name, start, xServer) {
  const results = {};
  for (const run of [["clock"], ["alert", "panel", "hidden"]]) {
    await session.reset();
    if (run[0] === "clock") await session.addRoutes(noRooms);
    const side = await start();
    try {
      await side.reload(quietSettings);
      for (const state of run) {
        if (state === "panel") {
          if (!(await side.evaluate(openMemoPad))) throw new Error(`${name}: no memo pad button`);
          await viewOf(side, (view) => view.panel, `${name}: the open panel`);
        } else if (state === "hidden") {
          await side.hide();
          await viewOf(side, (view) => view.visible === "hidden", `${name}: the hidden page`);
        } else {
          await viewOf(side, wanted[state], `${name}: the ${state} bubble`);
        }
        await sleep(settleMs);
        results[state] = await measure(side.pid, xServer);
      }
    } finally {
      await side.stop();
    }
  }
  return results;
}

function report(path, results) {
  const names = Object.keys(results);
  console.log(
    `\n${path}: medians [min-max] of ${rounds} rounds of ${(sliceMs / 1000).toFixed(0)} s`,
  );
  for (const state of states) {
    console.log(`  ${state}`);
    for (const name of names) {
      const runs = results[name].map((round) => round[state]);
      const processes = [...new Set(runs.flatMap((run) => Object.keys(run.byProcess)))];
      const parts = processes
        .map((process) => {
          const cpu = median(runs.map((run) => run.byProcess[process]?.cpu ?? 0));
          return `${process} ${(cpu * 100).toFixed(2)}`;
        })
        .join(", ");
      console.log(
        `    ${name.padEnd(8)} ${spread(
          runs.map((run) => run.cpu),
          0.01,
          2,
        )} % of one core, ${spread(
          runs.map((run) => run.wakeups),
          1,
          0,
        )} wake-ups/s (${parts})`,
      );
    }
  }
  const cpu = (name, state) => median(results[name].map((round) => round[state].cpu));
  console.log(`  ratios of the medians`);
  for (const name of names.filter((n) => n !== "bare")) {
    const line = states.map(
      (state) => `${state} ${(cpu(name, state) / cpu("bare", state)).toFixed(2)} x`,
    );
    console.log(`    ${name} / bare: ${line.join(", ")}`);
  }
  if (results.before) {
    const line = states.map(
      (state) => `${state} ${(cpu("program", state) / cpu("before", state)).toFixed(2)} x`,
    );
    console.log(`    program / before: ${line.join(", ")}`);
  }
  const verdict = (ok) => (ok ? "met" : "NOT met");
  const clock = cpu("program", "clock");
  console.log(
    `  goals: clock ${(clock * 100).toFixed(2)} % <= 2.5 %: ${verdict(clock <= 0.025)}; ` +
      `clock / bare ${(clock / cpu("bare", "clock")).toFixed(2)} <= 1.1: ${verdict(
        clock <= 1.1 * cpu("bare", "clock"),
      )}; hidden / bare ${(cpu("program", "hidden") / cpu("bare", "hidden")).toFixed(2)} <= 1.5: ${verdict(
        cpu("program", "hidden") <= 1.5 * cpu("bare", "hidden"),
      )}` +
      (results.before
        ? `; alert / before ${(cpu("program", "alert") / cpu("before", "alert")).toFixed(2)} <= 0.4: ${verdict(
            cpu("program", "alert") <= 0.4 * cpu("before", "alert"),
          )}`
        : ""),
  );
}

const xServer = xServerPid();
const session = await ServerSession.start();
const compositing = process.env.WEBKIT_DISABLE_COMPOSITING_MODE;
const contenders = {
  program: (s) => sides.program(s),
  bare: (s) => sides.bare(s),
  // Another build of the program (main's, say), measured in the same rounds.
  ...(process.env.BENCH_IDLE_BEFORE_BINARY
    ? { before: (s) => sides.program(s, process.env.BENCH_IDLE_BEFORE_BINARY) }
    : {}),
};
try {
  for (const path of paths) {
    if (path === "composited") delete process.env.WEBKIT_DISABLE_COMPOSITING_MODE;
    else process.env.WEBKIT_DISABLE_COMPOSITING_MODE = compositing ?? "1";
    const results = Object.fromEntries(Object.keys(contenders).map((name) => [name, []]));
    for (let round = 0; round < rounds; round++) {
      for (const [name, start] of Object.entries(contenders)) {
        results[name].push(await measureSide(session, name, () => start(session), xServer));
      }
    }
    report(path, results);
  }
} finally {
  await session.stop();
}
