// The bare WebKitGTK window of webkit_baseline.cpp, driven through its standard input the way the
// harness drives the program through its control channel.
import { spawn } from "node:child_process";

import { LoadReports } from "../../tests/e2e/support/harness.mjs";

export class Baseline {
  // `args`: [] for the trivial page, ["--page", DIR] for the built page in a widget window;
  // `launcher`: arguments that run the baseline's path (taskset, the fake server's namespace).
  static start({ args = [], launcher = [], env = {} } = {}) {
    const baseline = new Baseline();
    const [file, ...rest] = [...launcher, process.env.BENCH_BASELINE, ...args];
    baseline.startedAt = Date.now();
    baseline.process = spawn(file, rest, {
      env: { ...process.env, ...env },
      stdio: ["pipe", "pipe", "inherit"],
    });
    // Its load reports and its answers share the standard output.
    baseline.loads = new LoadReports("the baseline");
    baseline.waiting = [];
    baseline.loads.read(baseline.process.stdout, (line) => baseline.answer(line));
    baseline.exited = new Promise((resolve) => baseline.process.once("exit", resolve));
    return baseline;
  }

  get pid() {
    return this.process.pid;
  }

  answer(text) {
    const space = text.indexOf(" ");
    const [kind, rest] = space < 0 ? [text, ""] : [text.slice(0, space), text.slice(space + 1)];
    const next = this.waiting.shift();
    if (!next) return;
    if (kind === "error") next.reject(new Error(`script failed in the baseline: ${rest}`));
    else next.resolve(kind === "result" ? JSON.parse(rest) : rest);
  }

  command(line) {
    return new Promise((resolve, reject) => {
      this.waiting.push({ resolve, reject });
      this.process.stdin.write(`${line}\n`);
    });
  }

  // The start-up trace of the n-th finished load (1: the first).
  loaded(count = 1) {
    return this.loads.loaded("main", count);
  }

  // Runs `body` as the body of an async function in the page; answers its JSON value.
  evaluate(body) {
    return this.command(`eval ${Buffer.from(body).toString("base64")}`);
  }

  hide() {
    return this.command("hide");
  }

  show() {
    return this.command("show");
  }

  async stop() {
    if (this.process.exitCode === null && this.process.signalCode === null) {
      this.process.kill("SIGTERM");
    }
    return this.exited;
  }
}
