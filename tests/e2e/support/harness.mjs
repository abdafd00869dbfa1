// Starts the real program in the current desktop session and speaks to it from outside: through
// its test control channel (script in a window's page) and through the X tools a user's desktop
// would use.
import { execFile, spawn } from "node:child_process";
import {
  appendFileSync,
  closeSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readFileSync,
  readdirSync,
} from "node:fs";
import { createConnection } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after } from "node:test";
import { promisify } from "node:util";

import { crashReport } from "./crash-report.mjs";

const run = promisify(execFile);
export const sourceDir = process.env.POMIZELL_SOURCE_DIR ?? process.cwd();
export const artifactsDir = join(sourceDir, "tests", "artifacts");
export const settings = JSON.parse(
  readFileSync(join(sourceDir, "config", "build-settings.json"), "utf8"),
);

// Each test file runs in a process of its own and gets a data folder of its own, so that what one
// file leaves in web storage or in the layout file never reaches the next file's program.
if (process.env.POMIZELL_SESSION_DIR) {
  process.env.XDG_DATA_HOME = mkdtempSync(join(process.env.POMIZELL_SESSION_DIR, "data-"));
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(check, { timeout = 15000, interval = 100, what = "condition" } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

// Whether a window manager runs on the display: the check window that the root window names
// exists and names itself (a window manager that ended leaves the root's property behind).
async function windowManagerUp() {
  try {
    const { stdout } = await run("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"]);
    const id = /0x[0-9a-f]+/.exec(stdout)?.[0];
    if (!id) return false;
    return (await run("xprop", ["-id", id, "_NET_SUPPORTING_WM_CHECK"])).stdout.includes(id);
  } catch {
    return false;
  }
}

// Before each test file: the session's window manager, started again (and said so) when it has
// ended, since every test of windows needs it. The session ends the one started here too.
async function checkWindowManager() {
  if (await windowManagerUp()) return;
  const file = process.argv[1] ?? "this test file";
  const logs = process.env.POMIZELL_SESSION_LOGS ?? process.env.POMIZELL_SESSION_DIR;
  const log = openSync(join(logs, "openbox.log"), "a");
  const child = spawn("openbox", ["--sm-disable"], { detached: true, stdio: ["ignore", log, log] });
  closeSync(log);
  child.unref();
  appendFileSync(join(process.env.POMIZELL_SESSION_DIR, "restarted.pids"), `${child.pid}\n`);
  process.stderr.write(
    `desktop session: the window manager had ended before ${file}; started it again ` +
      `(log: ${join(logs, "openbox.log")})\n`,
  );
  await waitFor(windowManagerUp, { timeout: 20000, what: "the window manager started again" });
}

if (process.env.POMIZELL_SESSION_DIR && process.env.DISPLAY) await checkWindowManager();

// The page loads a program reports, one line each: "loaded LABEL MARKS", MARKS the start-up trace
// so far as JSON (the test build on the pipe of POMIZELL_TEST_LOADS_FD, bench/startup's bare
// window on its standard output). Nothing is asked of the program: it says when a load is done.
export class LoadReports {
  constructor(what) {
    this.what = what;
    this.reports = new Map();
    this.waiting = new Set();
    this.ended = null;
  }

  // Reads a stream of such lines; `onOther` gets every other line.
  read(stream, onOther = () => {}) {
    let pending = "";
    stream.setEncoding("utf8");
    stream.on("data", (chunk) => {
      pending += chunk;
      for (let end = pending.indexOf("\n"); end >= 0; end = pending.indexOf("\n")) {
        const line = pending.slice(0, end);
        pending = pending.slice(end + 1);
        if (!this.line(line)) onOther(line);
      }
    });
    stream.once("close", () => this.end(`${this.what} ended`));
  }

  // Takes one line; false when it is no load report.
  line(text) {
    const match = /^loaded (\S+) (.*)$/.exec(text);
    if (!match) return false;
    const [, label, marks] = match;
    if (!this.reports.has(label)) this.reports.set(label, []);
    this.reports.get(label).push(JSON.parse(marks));
    for (const waiter of this.waiting) waiter.check();
    return true;
  }

  end(reason) {
    this.ended = reason;
    for (const waiter of this.waiting) waiter.check();
  }

  count(label = "main") {
    return this.reports.get(label)?.length ?? 0;
  }

  // The marks of the `count`-th finished load of the window `label` (1: the first), once it came.
  loaded(label = "main", count = 1, { timeout = 120_000 } = {}) {
    const what = `load ${count} of ${label} in ${this.what}`;
    return new Promise((resolve, reject) => {
      const waiter = {
        check: () => {
          const marks = this.reports.get(label)?.[count - 1];
          if (!marks && !this.ended) return;
          this.waiting.delete(waiter);
          clearTimeout(timer);
          if (marks) resolve(marks);
          else reject(new Error(`no ${what}: ${this.ended}`));
        },
      };
      // A loaded machine can take long over a first load.
      const timer = setTimeout(() => {
        this.waiting.delete(waiter);
        reject(new Error(`timed out waiting for ${what}`));
      }, timeout);
      this.waiting.add(waiter);
      waiter.check();
    });
  }
}

class Control {
  constructor(socketPath) {
    this.socketPath = socketPath;
    this.queue = [];
    this.buffer = "";
  }

  // The program binds its socket before it listens on it: until then a connection is refused.
  async connect() {
    await waitFor(() => existsSync(this.socketPath), { what: "the control socket" });
    this.socket = await waitFor(
      () =>
        new Promise((resolve, reject) => {
          const socket = createConnection(this.socketPath);
          socket.once("connect", () => resolve(socket));
          socket.once("error", (error) => {
            socket.destroy();
            if (error.code === "ECONNREFUSED") resolve(null);
            else reject(error);
          });
        }),
      { timeout: 5000, interval: 50, what: "the control socket to take connections" },
    );
    this.socket.setEncoding("utf8");
    // A program that ends or restarts answers nothing more: its pending requests fail.
    this.socket.on("close", () => {
      for (const answer of this.queue.splice(0)) answer({ ok: false, error: "the program closed" });
    });
    this.socket.on("data", (chunk) => {
      this.buffer += chunk;
      let newline;
      while ((newline = this.buffer.indexOf("\n")) >= 0) {
        const line = this.buffer.slice(0, newline);
        this.buffer = this.buffer.slice(newline + 1);
        this.queue.shift()?.(JSON.parse(line));
      }
    });
  }

  request(message) {
    return new Promise((resolve) => {
      if (this.socket.destroyed) return resolve({ ok: false, error: "the program closed" });
      this.queue.push(resolve);
      this.socket.write(JSON.stringify(message) + "\n");
    });
  }

  close() {
    this.socket?.destroy();
  }
}

// Programs still running when a test file ends are stopped, so that a failed test cannot keep
// its file (and the whole run) waiting. This hook runs before the file's own: each program is
// asked to quit as the desktop asks, so it closes what it holds on the session's services (its
// desktop notifications on the shared notification server), and is killed if it has not ended in
// time. The file ends only once every crash report is written.
const running = new Set();
const reports = new Set();
const orderlyQuitLimitMs = 5_000;
after(async () => {
  await Promise.all([...running].map((program) => program.stopWithin(orderlyQuitLimitMs)));
  await Promise.all(reports);
});

export class Program {
  // `launcher`: arguments that run the program's path, e.g. inside a private namespace;
  // `binary`: another copy of the test program (an installed one, say); `loads`: the program
  // reports its finished page loads on a pipe (`program.loads`, LoadReports); `connect`: false
  // leaves the control channel alone until `program.connect()`, so that nothing but the start
  // itself reaches the program until then.
  static async start({
    env = {},
    launcher = [],
    binary = process.env.POMIZELL_E2E_BINARY,
    loads = false,
    connect = true,
  } = {}) {
    if (!binary) throw new Error("POMIZELL_E2E_BINARY is not set");
    binary = resolve(binary); // the program works in a folder of its own
    const dir = mkdtempSync(join(process.env.XDG_RUNTIME_DIR ?? tmpdir(), "pomizell-"));
    const socketPath = join(dir, "control.sock");
    const program = new Program();
    program.stderr = "";
    const [file, ...args] = [...launcher, binary];
    // A folder of its own to work in, where a core dump of it lands by default.
    program.startedAt = Date.now();
    program.process = spawn(file, args, {
      cwd: dir,
      env: {
        ...process.env,
        POMIZELL_TEST_CONTROL: socketPath,
        ...(loads ? { POMIZELL_TEST_LOADS_FD: "3" } : {}),
        ...env,
      },
      stdio: ["ignore", "ignore", "pipe", ...(loads ? ["pipe"] : [])],
    });
    if (loads) {
      program.loads = new LoadReports("the program");
      program.loads.read(program.process.stdio[3]);
    }
    program.process.stderr.setEncoding("utf8");
    program.process.stderr.on("data", (chunk) => (program.stderr += chunk));
    running.add(program);
    const { pid } = program.process;
    program.exited = new Promise((resolve) =>
      program.process.once("exit", (code, signal) => {
        running.delete(program);
        // The exit is known at once; the report of a fault follows when gdb has read the dump.
        if (signal) {
          program.crash = crashReport({
            binary,
            pid,
            workingDir: dir,
            signal,
            stderr: () => program.stderr,
            artifactsDir,
          }).then((report) => {
            if (report) process.stderr.write(`${report}\n`);
            return report;
          });
          reports.add(program.crash);
        }
        resolve({ code, signal });
      }),
    );
    program.socketPath = socketPath;
    program.control = new Control(socketPath);
    if (connect) await program.connect();
    return program;
  }

  connect() {
    return this.control.connect();
  }

  // Speaks to the program again after it restarted in place (same process, a new control socket).
  // Connected only once the program answers: until its old image is gone, the kernel still takes
  // connections on the old socket, which nothing reads any more.
  async reconnect() {
    this.control.close();
    await waitFor(
      async () => {
        const control = new Control(this.socketPath);
        try {
          await control.connect();
        } catch {
          return false;
        }
        if (!(await control.request({ op: "windows" })).ok) {
          control.close();
          return false;
        }
        this.control = control;
        return true;
      },
      { timeout: 30000, what: "the restarted program's control socket" },
    );
  }

  // Runs `body` as the body of an async function in the window's page; answers its JSON value.
  async evaluate(body, window = "main") {
    const answer = await this.control.request({ op: "eval", window, script: body });
    if (!answer.ok) throw new Error(`script failed in ${window}: ${answer.error}`);
    return answer.value;
  }

  async windows() {
    return (await this.control.request({ op: "windows" })).value;
  }

  // Whether the program holds its window `label` as shown.
  async windowShown(label = "main") {
    return (await this.windows()).find((w) => w.label === label)?.visible ?? false;
  }

  // The marks of the program's trace so far, as texts.
  async trace() {
    return (await this.control.request({ op: "trace" })).value.map((mark) => mark.what);
  }

  // Waits until the program has decided a navigation to `address` the given way ("allowed",
  // "handed to the opener" or "refused"), counting only decisions after the first `since` marks.
  async waitForNavigation(verdict, address, since = 0) {
    const mark = `navigation ${verdict} ${address}`;
    const marks = async () => (await this.trace()).slice(since);
    await waitFor(async () => (await marks()).includes(mark), { what: mark }).catch(
      async (error) => {
        const decided = (await marks()).filter((seen) => seen.startsWith("navigation "));
        throw new Error(`${error.message}; decided since: ${decided.join(" | ") || "nothing"}`);
      },
    );
  }

  // Every download of the run: [{uri, outcome: "pending" | "finished" | "cancelled" | "failed: …", file}].
  async downloads() {
    return (await this.control.request({ op: "downloads" })).value;
  }

  async waitForPage(window = "main") {
    const state = () =>
      this.evaluate(
        "return { href: location.href, readyState: document.readyState, body: !!document.body }",
        window,
      );
    let last;
    await waitFor(
      async () => {
        last = await state();
        return last.href !== "about:blank" && last.readyState === "complete" && last.body;
      },
      { what: `the page of ${window}` },
    ).catch((error) => {
      throw new Error(`${error.message}; the page was at ${JSON.stringify(last)}`);
    });
  }

  // Waits until the main window's page draws the widget (its dock).
  async waitForWidget() {
    await this.waitForPage();
    await waitFor(() => this.evaluate(`return !!document.querySelector(".pixel-dock")`), {
      what: "the widget",
    });
  }

  async stop() {
    this.control.close();
    if (this.process.exitCode === null && this.process.signalCode === null) {
      this.process.kill("SIGTERM");
    }
    return this.exited;
  }

  // The orderly quit, or a kill once `limitMs` have passed without an end.
  async stopWithin(limitMs) {
    const kill = setTimeout(() => this.process.kill("SIGKILL"), limitMs);
    try {
      return await this.stop();
    } finally {
      clearTimeout(kill);
    }
  }
}

// The web processes of the program `root` (its descendants that WebKit named so), by pid.
export function webProcesses(root) {
  const parents = new Map();
  for (const name of readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(name), { parent: Number(fields[1]), comm: stat.split("(")[1] });
    } catch {}
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, { parent }] of parents) {
      if (tree.has(parent) && !tree.has(pid)) {
        tree.add(pid);
        grew = true;
      }
    }
  }
  return [...tree].filter((pid) => parents.get(pid)?.comm.startsWith("WebKitWebProces"));
}

export async function x(tool, ...args) {
  const { stdout } = await run(tool, args, { encoding: "utf8" });
  return stdout;
}

// The access code the session's keyring holds for the program, or null.
export async function keyringCode() {
  try {
    const { stdout } = await run("secret-tool", [
      "lookup",
      "application",
      settings.applicationIdentifier,
      "kind",
      "access-code",
    ]);
    return stdout;
  } catch {
    return null;
  }
}

// Asks the session's notification server to close notification `id`, as a desktop would.
export async function closeNotification(id) {
  await x(
    "gdbus",
    "call",
    "--session",
    "--dest",
    "org.freedesktop.Notifications",
    "--object-path",
    "/org/freedesktop/Notifications",
    "--method",
    "org.freedesktop.Notifications.CloseNotification",
    String(id),
  );
}

// The notification daemon's windows on screen, as X window ids.
export async function notificationWindows() {
  const ids = await x("xdotool", "search", "--onlyvisible", "--class", "notification-daemon").catch(
    () => "",
  );
  return ids.trim().split("\n").filter(Boolean);
}

// The pattern for xdotool's --name that matches exactly `name`.
export const exactName = (name) => `^${name.replace(/[.*+?^$()[\]{}|\\]/g, "\\$&")}$`;

// The X window id of the first top-level window whose name is exactly `name`.
export async function findWindow(name) {
  return waitFor(
    async () => {
      const ids = (await x("xdotool", "search", "--onlyvisible", "--name", exactName(name)))
        .trim()
        .split("\n")
        .filter(Boolean);
      return ids[0];
    },
    { what: `a window named ${name}` },
  );
}

export async function geometry(id) {
  const info = await x("xwininfo", "-id", id);
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return {
    x: number("Absolute upper-left X"),
    y: number("Absolute upper-left Y"),
    width: number("Width"),
    height: number("Height"),
  };
}

// The program drawing as on a desktop, with WebKit's accelerated compositing (the session turns it
// off for the other tests). Answers once the widget is there: {program, windowId}.
//
// Without WebKit's GPU painting workers: on Mesa's software rasteriser, the only GL that Xvfb has,
// they crash the web process now and then (a segfault in swrast_dri.so on a "SkiaGPUWorker"
// thread, in the kernel log), and the program loads its page again under the test.
export async function startDrawingAsOnDesktop() {
  const program = await Program.start({
    launcher: [
      "env",
      "-u",
      "WEBKIT_DISABLE_COMPOSITING_MODE",
      "WEBKIT_SKIA_GPU_PAINTING_THREADS=0",
    ],
  });
  await program.waitForWidget();
  return { program, windowId: await findWindow("포미젤") };
}

// A compositing manager for the tests that need one (the session runs none); `stop` ends it.
export function startCompositor() {
  const child = spawn("xcompmgr", [], { stdio: ["ignore", "ignore", "inherit"] });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  return {
    stop() {
      child.kill();
      return exited;
    },
  };
}

// Saves what the window shows (the whole screen without an id) as tests/artifacts/<name>.png.
// Without a compositor this is what the X server holds, with no alpha. `frame`: with the window
// manager's frame; `crop`: only the rectangle {x, y, width, height} of it.
export async function screenshot(name, windowId = "root", { frame = false, crop } = {}) {
  mkdirSync(artifactsDir, { recursive: true });
  const file = join(artifactsDir, `${name}.png`);
  const args = [...(frame ? ["-frame"] : []), "-window", windowId];
  if (crop) args.push("-crop", `${crop.width}x${crop.height}+${crop.x}+${crop.y}`);
  await x("import", ...args, file);
  return file;
}

// What the X server holds for the window, straight from an XWD dump (no compositor in between):
// `alpha(x, y)` reads a pixel's alpha in window coordinates (255 for a window without alpha),
// `rgb(x, y)` its red, green and blue as stored (premultiplied by alpha in a window with one).
export async function windowPixels(id) {
  const { stdout: dump } = await run("xwd", ["-silent", "-id", id], {
    encoding: "buffer",
    maxBuffer: 1 << 26,
  });
  // A big-endian header, a colour table, then the pixels.
  const field = (index) => dump.readUInt32BE(index * 4);
  const [headerSize, depth, width, height] = [field(0), field(3), field(4), field(5)];
  const [lsbFirst, bitsPerPixel, bytesPerLine, colours] = [
    field(7) === 0,
    field(11),
    field(12),
    field(19),
  ];
  const pixels = headerSize + colours * 12;
  const hasAlpha = depth === 32 && bitsPerPixel === 32;
  return {
    width,
    height,
    depth,
    alpha(x, y) {
      if (!hasAlpha) return 255;
      const at = pixels + y * bytesPerLine + x * 4;
      return dump[lsbFirst ? at + 3 : at];
    },
    rgb(x, y) {
      const at = pixels + y * bytesPerLine + x * 4;
      const [blue, green, red] = lsbFirst ? [at, at + 1, at + 2] : [at + 3, at + 2, at + 1];
      return [dump[red], dump[green], dump[blue]];
    },
  };
}

// Page helpers for a script run in a page: press a button by its accessible name, type into a field
// as the keyboard does.
export const pageHelpers = `
  const byName = (name, root = document) =>
    [...root.querySelectorAll("button")].find((button) =>
      [button.getAttribute("aria-label"), button.title, button.textContent.trim()].includes(name));
  const press = (name, root) => {
    const button = byName(name, root);
    if (!button) throw new Error("no button " + name);
    button.click();
  };
  const type = (field, text) => {
    field.focus();
    field.select?.();
    document.execCommand("insertText", false, text);
  };`;
