// The fake HTTPS game server of tests/peers/game-server, started for a browser test, with every request
// of a browser context to the server origin forwarded to it (so its routes, its generated art and
// its request log serve the page as the real origin would).
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import type { BrowserContext } from "playwright-core";

const serverDir = fileURLToPath(new URL("../../../../tests/peers/game-server/", import.meta.url));
const run = promisify(execFile);

export interface LoggedRequest {
  method: string;
  path: string;
  query: string | null;
  time: number;
}

export interface GameServer {
  /** Sends one request to the server; gives its status and body. */
  send(method: string, path: string, body?: unknown): Promise<{ status: number; body: Buffer }>;
  addRoutes(routes: unknown[]): Promise<void>;
  reset(): Promise<void>;
  log(): Promise<LoggedRequest[]>;
  /** Forwards the context's requests to `origin` here, and keeps everything else off the network. */
  serve(context: BrowserContext, origin: string): Promise<void>;
  close(): Promise<void>;
}

function started(child: ChildProcess): Promise<number> {
  return new Promise((resolve, reject) => {
    child.stdout?.setEncoding("utf8");
    child.stdout?.once("data", (line: string) => resolve(JSON.parse(line).port as number));
    child.once("exit", (code) => reject(new Error(`the fake server ended (${code})`)));
  });
}

export async function startGameServer(): Promise<GameServer> {
  const dir = await mkdtemp(join(tmpdir(), "pomizell-game-server-"));
  await run(join(serverDir, "gen-cert.sh"), [dir]);
  const ca = await readFile(join(dir, "ca.pem"));
  const child = spawn(
    process.execPath,
    [
      join(serverDir, "server.js"),
      "--cert",
      join(dir, "server.pem"),
      "--key",
      join(dir, "server-key.pem"),
      "--port",
      "0",
    ],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const port = await started(child);

  const send: GameServer["send"] = (method, path, body) =>
    new Promise((resolve, reject) => {
      const payload = body === undefined ? undefined : Buffer.from(JSON.stringify(body));
      const call = request(
        {
          host: "127.0.0.1",
          port,
          servername: "orilune.example",
          ca,
          method,
          path,
          agent: false,
          headers: payload ? { "Content-Type": "application/json" } : {},
        },
        (response) => {
          const chunks: Buffer[] = [];
          response.on("data", (chunk: Buffer) => chunks.push(chunk));
          response.on("end", () =>
            resolve({ status: response.statusCode ?? 0, body: Buffer.concat(chunks) }),
          );
        },
      );
      call.on("error", reject);
      call.end(payload);
    });

  const forward = (
    method: string,
    path: string,
    headers: Record<string, string>,
    body: Buffer | null,
  ) =>
    new Promise<{ status: number; headers: Record<string, string>; body: Buffer }>(
      (resolve, reject) => {
        const call = request(
          { host: "127.0.0.1", port, servername: "orilune.example", ca, method, path, headers },
          (response) => {
            const chunks: Buffer[] = [];
            response.on("data", (chunk: Buffer) => chunks.push(chunk));
            response.on("end", () => {
              const kept: Record<string, string> = {};
              for (const [name, value] of Object.entries(response.headers)) {
                if (typeof value === "string") kept[name] = value;
              }
              resolve({
                status: response.statusCode ?? 0,
                headers: kept,
                body: Buffer.concat(chunks),
              });
            });
          },
        );
        call.on("error", reject);
        call.end(body ?? undefined);
      },
    );

  return {
    send,
    async addRoutes(routes) {
      await send("POST", "/__control/routes", { routes });
    },
    async reset() {
      await send("POST", "/__control/reset");
    },
    async log() {
      return JSON.parse((await send("GET", "/__control/log")).body.toString("utf8"));
    },
    async serve(context, origin) {
      await context.route(
        (url) => url.hostname !== "127.0.0.1" && url.origin !== origin,
        (route) => route.fulfill({ status: 204, body: "" }),
      );
      const cors = {
        "access-control-allow-origin": "*",
        "access-control-allow-headers": "content-type",
        "access-control-allow-methods": "GET, POST",
      };
      await context.route(`${origin}/**`, async (route) => {
        const url = new URL(route.request().url());
        if (route.request().method() === "OPTIONS") {
          await route.fulfill({ status: 204, headers: cors });
          return;
        }
        try {
          const request = route.request();
          const headers: Record<string, string> = { accept: request.headers().accept ?? "*/*" };
          const type = request.headers()["content-type"];
          if (type) headers["content-type"] = type;
          const range = request.headers().range;
          if (range) headers.range = range;
          const answer = await forward(
            request.method(),
            url.pathname + url.search,
            headers,
            request.postDataBuffer(),
          );
          await route.fulfill({
            status: answer.status,
            headers: { ...answer.headers, ...cors },
            body: answer.body,
          });
        } catch {
          await route.abort();
        }
      });
    },
    async close() {
      child.kill("SIGTERM");
      await rm(dir, { recursive: true, force: true });
    },
  };
}
