// A private mount namespace that outlives the program's runs: a sleeping process keeps it, the
// program is started inside it (`launcher`), and the test changes what the program's folders sit
// on from there (`run`), so that a restarted program finds the same mounts. Nothing outside the
// namespace changes. Needs root (unshare -m, nsenter).
import { execFile, spawn } from "node:child_process";
import { readlinkSync } from "node:fs";
import { promisify } from "node:util";

import { waitFor } from "./harness.mjs";

const exec = promisify(execFile);

export class MountNamespace {
  static async start() {
    const namespace = new MountNamespace();
    namespace.keeper = spawn("unshare", ["-m", "--propagation", "private", "sleep", "infinity"], {
      stdio: "ignore",
    });
    namespace.ended = new Promise((resolve) => namespace.keeper.once("exit", resolve));
    const ours = readlinkSync("/proc/self/ns/mnt");
    await waitFor(() => readlinkSync(`/proc/${namespace.keeper.pid}/ns/mnt`) !== ours, {
      timeout: 5000,
      what: "a mount namespace of its own (run as root)",
    });
    return namespace;
  }

  // The arguments that go before the program's path: Program.start({ launcher }).
  get launcher() {
    return ["nsenter", "-t", String(this.keeper.pid), "-m", "--"];
  }

  // Runs the command inside the namespace; answers its output.
  async run(...command) {
    const [file, ...args] = [...this.launcher, ...command];
    const { stdout } = await exec(file, args, { encoding: "utf8" });
    return stdout;
  }

  async stop() {
    this.keeper.kill("SIGKILL");
    await this.ended;
  }
}
