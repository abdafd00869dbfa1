// The test session's tray for the tests that need one (see tray_host.py).
import { spawn } from "node:child_process";
import { join } from "node:path";

import { sourceDir, waitFor } from "../e2e/support/harness.mjs";

// The test session's tray: a watcher and host speaking JSON lines on its standard streams.
export class TrayHost {
  // `env` points it at another bus than the session's.
  static async start({ env = {} } = {}) {
    const host = new TrayHost();
    host.events = [];
    host.answers = [];
    host.buffer = "";
    const script = join(sourceDir, "tests", "peers", "tray_host.py");
    host.process = spawn("/usr/bin/python3", ["-B", script], {
      stdio: ["pipe", "pipe", "inherit"],
      env: { ...process.env, ...env },
    });
    host.process.stdout.setEncoding("utf8");
    host.process.stdout.on("data", (chunk) => {
      host.buffer += chunk;
      let newline;
      while ((newline = host.buffer.indexOf("\n")) >= 0) {
        const message = JSON.parse(host.buffer.slice(0, newline));
        host.buffer = host.buffer.slice(newline + 1);
        if (message.event) host.events.push(message);
        else host.answers.shift()?.(message);
      }
    });
    await waitFor(() => host.events.some((e) => e.event === "ready"), { what: "the tray host" });
    return host;
  }

  // Once the program's tray item has registered with the watcher.
  async itemRegistered() {
    await waitFor(() => this.events.some((e) => e.event === "registered"), {
      what: "the item's registration",
    });
  }

  async request(message) {
    const answer = await new Promise((resolve) => {
      this.answers.push(resolve);
      this.process.stdin.write(JSON.stringify(message) + "\n");
    });
    if (!answer.ok) throw new Error(`tray host: ${answer.error}`);
    return answer.value;
  }

  stop() {
    this.process.kill();
  }
}
