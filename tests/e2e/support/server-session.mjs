// The fake game server under the server origin's real name, for the unchanged program: the server
// listens on port 443 of a loopback address of its own, and the program runs in a private mount
// namespace whose /etc/hosts maps the origin's host to that address and whose system CA bundle
// also trusts the test CA. Nothing outside the namespace changes. Needs root (unshare -m).
import { execFile, spawn } from "node:child_process";
import { randomInt } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { settings, sourceDir } from "./harness.mjs";

const run = promisify(execFile);
const fakeServerDir = join(sourceDir, "tests", "peers", "game-server");
const systemHosts = "/etc/hosts";
const systemBundle = "/etc/ssl/certs/ca-certificates.crt";

export const serverHost = new URL(settings.serverOrigin).host;

// Binds the two files over the system's inside the new namespace, then runs the program there.
const namespaceScript = [
  `mount --bind "$1" ${systemHosts}`,
  `mount --bind "$2" ${systemBundle}`,
  `shift 2`,
  `exec "$@"`,
].join(" && ");

// A loopback address other than 127.0.0.1, so that port 443 is free even when another session
// runs beside this one.
function loopbackAddress() {
  return `127.${randomInt(64, 250)}.${randomInt(1, 250)}.${randomInt(1, 250)}`;
}

function startServer(dir, address) {
  const child = spawn(
    process.execPath,
    [
      join(fakeServerDir, "server.js"),
      "--cert",
      join(dir, "server.pem"),
      "--key",
      join(dir, "server-key.pem"),
      "--host",
      address,
      "--port",
      "443",
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  let errors = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (errors += chunk));
  return new Promise((resolve, reject) => {
    child.stdout.setEncoding("utf8");
    child.stdout.once("data", () => resolve(child));
    child.once("exit", (code) => reject(new Error(`the fake server ended (${code}): ${errors}`)));
  });
}

export class ServerSession {
  // Makes the test CA, the namespace's two files, and starts the server.
  static async start() {
    try {
      await run("unshare", ["-m", "--propagation", "private", "true"]);
    } catch (error) {
      throw new Error(`a private mount namespace is needed (run as root): ${error.message}`);
    }
    const session = new ServerSession();
    session.dir = mkdtempSync(join(process.env.POMIZELL_SESSION_DIR ?? tmpdir(), "server-"));
    await run(join(fakeServerDir, "gen-cert.sh"), [session.dir]);
    session.ca = readFileSync(join(session.dir, "ca.pem"));
    session.hostsFile = join(session.dir, "hosts");
    session.bundleFile = join(session.dir, "ca-certificates.crt");
    writeFileSync(session.bundleFile, Buffer.concat([readFileSync(systemBundle), session.ca]));
    for (let attempt = 0; !session.server; attempt++) {
      session.address = loopbackAddress();
      try {
        session.server = await startServer(session.dir, session.address);
      } catch (error) {
        if (attempt >= 4) throw error;
      }
    }
    writeFileSync(
      session.hostsFile,
      `${readFileSync(systemHosts, "utf8").trimEnd()}\n${session.address}\t${serverHost} www.${serverHost}\n`,
    );
    return session;
  }

  // The arguments that go before the program's path: Program.start({ launcher }).
  get launcher() {
    return [
      "unshare",
      "-m",
      "--propagation",
      "private",
      "sh",
      "-c",
      namespaceScript,
      "sh",
      this.hostsFile,
      this.bundleFile,
    ];
  }

  async control(method, path, body) {
    return new Promise((resolve, reject) => {
      const call = request(
        {
          host: this.address,
          port: 443,
          servername: serverHost,
          ca: this.ca,
          method,
          path,
          agent: false,
          headers: { "Content-Type": "application/json" },
        },
        (response) => {
          let text = "";
          response.setEncoding("utf8");
          response.on("data", (chunk) => (text += chunk));
          response.on("end", () => resolve(JSON.parse(text)));
        },
      );
      call.once("error", reject);
      call.end(body === undefined ? undefined : JSON.stringify(body));
    });
  }

  addRoutes(routes) {
    return this.control("POST", "/__control/routes", { routes });
  }

  // Lets the bodies held under `name` (a route's `holdBody`) go on.
  release(name) {
    return this.control("POST", "/__control/release", { name });
  }

  reset() {
    return this.control("POST", "/__control/reset", {});
  }

  log() {
    return this.control("GET", "/__control/log");
  }

  async stop() {
    if (this.server && this.server.exitCode === null) {
      const ended = new Promise((resolve) => this.server.once("exit", resolve));
      this.server.kill("SIGTERM");
      await ended;
    }
    rmSync(this.dir, { recursive: true, force: true });
  }
}
