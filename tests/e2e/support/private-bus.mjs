// A session bus of the test's own, so that a test notification server can own the notification
// name; it starts no services, so nothing else answers for it. Test notification servers print
// one JSON line per event on standard output, after a first line {"ready": true}.
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

import { sourceDir } from "./harness.mjs";

const busConfig = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>`;

// Calls `onLine` with every line; resolves with the first `count` lines.
export function lines(stream, count, onLine = () => {}) {
  const reader = createInterface({ input: stream });
  const seen = [];
  return new Promise((resolve) => {
    reader.on("line", (line) => {
      onLine(line);
      if (seen.length < count) seen.push(line);
      if (seen.length === count) resolve(seen);
    });
  });
}

// Starts the bus; answers the process and the environment that points a client at it.
export async function startPrivateBus() {
  const config = join(
    mkdtempSync(join(process.env.XDG_RUNTIME_DIR ?? tmpdir(), "bus-")),
    "bus.conf",
  );
  writeFileSync(config, busConfig);
  const bus = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const [address] = await lines(bus.stdout, 1);
  return { bus, env: { DBUS_SESSION_BUS_ADDRESS: address.trim() } };
}

// Starts tests/peers/`script` on the bus of `env` and waits until it owns the name; every message
// after the first goes to `onMessage`.
export async function startNotificationServer(script, { env, flags = [], onMessage = () => {} }) {
  const server = spawn(
    "/usr/bin/python3",
    ["-B", join(sourceDir, "tests/peers", script), ...flags],
    {
      env: { ...process.env, ...env },
      stdio: ["pipe", "pipe", "inherit"],
    },
  );
  await lines(server.stdout, 1, (line) => {
    const message = JSON.parse(line);
    if (!message.ready) onMessage(message);
  });
  return server;
}
