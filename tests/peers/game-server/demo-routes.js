// The routes of the demo (scripts/run-demo.sh): the default routes, then answers on today's clock
// that shadow them, so that a first start shows what the widget's users see: a mascot past its
// seventh day over the time-of-day scene of its room, a new game room, a live stream and, once an
// access code is set, a reply.
//   node demo-routes.js > routes.json     (then: node server.js ... --routes routes.json)
"use strict";

const fs = require("node:fs");
const path = require("node:path");

const day = 86_400_000;

function demoRoutes(now) {
  const defaults = JSON.parse(fs.readFileSync(path.join(__dirname, "default-routes.json"), "utf8"));
  const snapshot = structuredClone(
    defaults.find((route) => route.path === "/api/pomizell/desktop-snapshot").json,
  );
  snapshot.lastSuccessfulSync = now;
  snapshot.generatedAt = now;
  snapshot.onAir.generatedAt = now;
  snapshot.youtube.live = {
    isLive: true,
    video: {
      id: "demo-live-1",
      title: "포미와 함께하는 저녁 라이브",
      url: "https://video.example/watch?v=demo-live-1",
    },
  };
  return [
    ...defaults,
    { method: "GET", path: "/api/pomizell/desktop-snapshot", json: snapshot },
    {
      method: "POST",
      path: "/api/pomizell/community",
      json: {
        serverNow: now,
        gameState: {
          equipped: {},
          cycleStartedAt: now - 8 * day,
          clockOffsetMs: 0,
          backgroundId: "room",
          fullness: 80,
          pet: { name: "콩이", expedition: null },
        },
        backgroundCatalog: null,
      },
    },
    {
      method: "GET",
      path: "/api/pomizell/dialogue",
      json: {
        entries: [
          { kind: "idle", content: "안녕! 오늘도 와 줬구나." },
          { kind: "idle", content: "같이 게임방 구경 갈래?" },
        ],
      },
    },
    {
      method: "POST",
      path: "/api/pomizell/messages",
      json: {
        state: "reply",
        id: "demo-reply-1",
        arrivedAt: now - 60_000,
        reply: "나도 보고 싶었어!",
      },
    },
  ];
}

if (require.main === module) {
  process.stdout.write(`${JSON.stringify(demoRoutes(Date.now()), null, 2)}\n`);
}

module.exports = { demoRoutes };
