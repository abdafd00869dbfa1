#!/usr/bin/env node
// A fake HTTPS game server for the tests: a route table of scripted answers, a control endpoint to
// change it, and a log of every request it got. No dependencies beyond Node's standard library.
//
//   node server.js --cert server.pem --key server-key.pem [--port 0] [--host 127.0.0.1]
//                  [--routes routes.json]
//
// Once it listens it prints one line {"port": N} to standard output. See README.md for the route
// fields and the control endpoint.
"use strict";

const fs = require("node:fs");
const https = require("node:https");
const path = require("node:path");
const { artFor } = require("./art.js");
const { handleSequenceControl, resetSequences, takeSequenceAnswer } = require("./sequences.js");

function readArguments(argv) {
  const options = {
    port: 0,
    host: "127.0.0.1",
    routes: null,
    cert: null,
    key: null,
  };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, "");
    if (!(name in options)) throw new Error(`unknown option ${argv[i]}`);
    options[name] = name === "port" ? Number(argv[i + 1]) : argv[i + 1];
  }
  if (!options.cert || !options.key) throw new Error("--cert and --key are required");
  return options;
}

const options = readArguments(process.argv.slice(2));
const defaultRoutes = JSON.parse(
  fs.readFileSync(options.routes ?? path.join(__dirname, "default-routes.json"), "utf8"),
);
let routes = [...defaultRoutes];
let requestLog = [];
// Bodies held by `holdBody`: the names released so far, and the answers waiting for a name.
let releasedBodies = new Set();
const heldBodies = new Map();

function heldUntilReleased(name) {
  if (releasedBodies.has(name)) return Promise.resolve();
  return new Promise((resolve) => {
    if (!heldBodies.has(name)) heldBodies.set(name, []);
    heldBodies.get(name).push(resolve);
  });
}

function releaseBody(name) {
  releasedBodies.add(name);
  for (const resolve of heldBodies.get(name) ?? []) resolve();
  heldBodies.delete(name);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function splitUrl(rawUrl) {
  const question = rawUrl.indexOf("?");
  return question < 0
    ? { pathname: rawUrl, query: null }
    : {
        pathname: rawUrl.slice(0, question),
        query: rawUrl.slice(question + 1),
      };
}

// The newest matching route wins, so a test's routes shadow the defaults.
function findRoute(method, pathname, query) {
  for (let i = routes.length - 1; i >= 0; i -= 1) {
    const route = routes[i];
    if (route.method !== undefined && route.method !== method) continue;
    if (route.path !== pathname) continue;
    if (route.query !== undefined && route.query !== query) continue;
    if (route.times !== undefined) {
      route.times -= 1;
      if (route.times <= 0) routes.splice(i, 1);
    }
    return route;
  }
  return null;
}

function bodyBytes(route, entry) {
  if (route.echo) return Buffer.from(JSON.stringify(entry));
  if (route.file !== undefined) return fs.readFileSync(route.file);
  if (route.bodyBase64 !== undefined) return Buffer.from(route.bodyBase64, "base64");
  if (route.json !== undefined) return Buffer.from(JSON.stringify(route.json));
  return Buffer.from(route.body ?? "", "utf8");
}

// A large or endless body (streamBytes: a count, or -1 for no end), written as the client reads.
async function stream(response, route) {
  response.writeHead(route.status ?? 200, { "Content-Type": "application/json" });
  const chunk = Buffer.alloc(64 * 1024, 0x61);
  let left = route.streamBytes < 0 ? Infinity : route.streamBytes;
  while (left > 0 && !response.destroyed) {
    const part = left >= chunk.length ? chunk : chunk.subarray(0, left);
    left -= part.length;
    if (!response.write(part)) {
      await new Promise((done) => {
        const wake = () => {
          response.off("drain", wake);
          response.off("close", wake);
          done();
        };
        response.on("drain", wake);
        response.on("close", wake);
      });
    }
  }
  if (!response.destroyed) response.end();
}

// The one range of a "bytes=START-[END]" header within a body of `length` bytes, else null.
function byteRange(header, length) {
  const match = /^bytes=(\d+)-(\d*)$/.exec(header ?? "");
  if (!match) return null;
  const start = Number(match[1]);
  const end = match[2] === "" ? length - 1 : Math.min(Number(match[2]), length - 1);
  return start <= end ? { start, end } : null;
}

async function answer(response, route, entry) {
  if (route.delayMs) await sleep(route.delayMs);
  if (route.streamBytes !== undefined) return stream(response, route);
  const bytes = bodyBytes(route, entry);
  const headers = { ...(route.headers ?? {}) };
  if (route.json !== undefined || route.echo) {
    headers["Content-Type"] ??= "application/json; charset=utf-8";
  }
  // Header values are written as Latin-1, so "\u00e9" reaches the client as the byte 0xE9.
  for (const [name, value] of Object.entries(headers)) response.setHeader(name, value);
  const range = route.file !== undefined ? byteRange(entry.headers.range, bytes.length) : null;
  if (range) {
    // Files answer byte ranges, as a static file server does, so media can seek in them.
    response.setHeader("Accept-Ranges", "bytes");
    response.setHeader("Content-Range", `bytes ${range.start}-${range.end}/${bytes.length}`);
    response.setHeader("Content-Length", range.end - range.start + 1);
    response.writeHead(206);
    response.end(bytes.subarray(range.start, range.end + 1));
    return;
  }
  if (route.file !== undefined) response.setHeader("Accept-Ranges", "bytes");
  if (route.cutOff) {
    // The full length is announced, half the body sent, then the connection dropped.
    response.setHeader("Content-Length", bytes.length);
    response.writeHead(route.status ?? 200);
    response.write(bytes.subarray(0, Math.floor(bytes.length / 2)), () => response.destroy());
    return;
  }
  if (!route.bodyDelayMs && route.holdBody === undefined) {
    response.setHeader("Content-Length", bytes.length);
    response.writeHead(route.status ?? 200);
    response.end(bytes);
    return;
  }
  // A slow body: the head and the first half at once, the rest after bodyDelayMs or once the
  // test releases it.
  response.setHeader("Content-Length", bytes.length);
  response.writeHead(route.status ?? 200);
  const half = Math.floor(bytes.length / 2);
  response.write(bytes.subarray(0, half));
  await (route.holdBody === undefined
    ? sleep(route.bodyDelayMs)
    : heldUntilReleased(route.holdBody));
  if (!response.destroyed) response.end(bytes.subarray(half));
}

function handleControl(request, response, pathname, body) {
  const reply = (status, value) => {
    response.writeHead(status, { "Content-Type": "application/json" });
    response.end(JSON.stringify(value));
  };
  if (pathname === "/__control/log" && request.method === "GET") return reply(200, requestLog);
  if (handleSequenceControl(request.method, pathname, body, reply)) return undefined;
  if (pathname === "/__control/reset" && request.method === "POST") {
    routes = [...defaultRoutes];
    requestLog = [];
    releasedBodies = new Set();
    resetSequences();
    return reply(200, { ok: true });
  }
  if (pathname === "/__control/release" && request.method === "POST") {
    let name;
    try {
      name = JSON.parse(body.toString("utf8"))?.name;
    } catch {
      name = undefined;
    }
    if (typeof name !== "string") return reply(400, { error: '"name" must be a text' });
    releaseBody(name);
    return reply(200, { ok: true });
  }
  if (pathname === "/__control/routes" && request.method === "POST") {
    let update;
    try {
      update = JSON.parse(body.toString("utf8"));
    } catch {
      return reply(400, { error: "the body is not JSON" });
    }
    if (!Array.isArray(update?.routes)) return reply(400, { error: '"routes" must be an array' });
    routes = update.replace ? [...update.routes] : [...routes, ...update.routes];
    return reply(200, { ok: true, routes: routes.length });
  }
  return reply(404, { error: "unknown control request" });
}

// Images of the game's static sets that no route answers are drawn by art.js.
function generatedArt(method, pathname, query) {
  if (method !== "GET" && method !== "HEAD") return null;
  const image = artFor(pathname, query);
  if (!image) return null;
  return {
    bodyBase64: image.toString("base64"),
    headers: { "Content-Type": "image/png" },
  };
}

const server = https.createServer(
  { cert: fs.readFileSync(options.cert), key: fs.readFileSync(options.key) },
  (request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const body = Buffer.concat(chunks);
      const { pathname, query } = splitUrl(request.url);
      if (pathname.startsWith("/__control/")) {
        handleControl(request, response, pathname, body);
        return;
      }
      const entry = {
        method: request.method,
        url: request.url,
        path: pathname,
        query,
        headers: request.headers,
        rawHeaders: request.rawHeaders,
        body: body.toString("utf8"),
        remotePort: request.socket.remotePort,
        time: Date.now(),
      };
      requestLog.push(entry);
      // A scripted sequence answers before the route table.
      const route = takeSequenceAnswer(request.method, pathname, query) ??
        findRoute(request.method, pathname, query) ??
        generatedArt(request.method, pathname, query) ?? {
          status: 404,
          json: { error: "not found" },
        };
      answer(response, route, entry).catch(() => response.destroy());
    });
  },
);
// Keep idle connections open long enough for the client to reuse them.
server.keepAliveTimeout = 60_000;
server.listen(options.port, options.host, () => {
  process.stdout.write(`${JSON.stringify({ port: server.address().port })}\n`);
});
process.on("SIGTERM", () => process.exit(0));
