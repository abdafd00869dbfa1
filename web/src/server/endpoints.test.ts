// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import {
  checkReply,
  fetchBackgroundCatalogue,
  fetchBgmCatalogue,
  fetchDesktopSnapshot,
  fetchDialogue,
  lookupOpenRoom,
  roomLookupFailedText,
  sendTelemetryEvent,
  syncCommunityState,
} from "./endpoints";
import { serverOrigin } from "../config/serverOrigin";
import { partnerGameIds, partnerGames, relayedGameId } from "./partnerGames";

interface RelayedRequest {
  method: string;
  url: string;
  body: unknown;
}

let host: FakeHost;
let routes: Record<string, { status: number; body: string }>;

function requestsSent(): RelayedRequest[] {
  return host.calls.map((call) => (call.args as { request: RelayedRequest }).request);
}

beforeEach(() => {
  routes = {};
  host = installFakeHost();
  host.answer("http_request", (args) => {
    const { url } = (args as { request: RelayedRequest }).request;
    const route = routes[new URL(url).pathname + new URL(url).search] ?? {
      status: 200,
      body: "{}",
    };
    return { ...route, contentType: "application/json", finalUrl: url };
  });
});
afterEach(() => host.remove());

describe("the endpoints", () => {
  it.each([
    [
      "syncCommunityState",
      syncCommunityState,
      "POST",
      "/api/pomizell/community",
      { action: "sync" },
    ],
    [
      "fetchBackgroundCatalogue",
      fetchBackgroundCatalogue,
      "GET",
      "/api/pomizell/backgrounds",
      null,
    ],
    ["fetchBgmCatalogue", fetchBgmCatalogue, "GET", "/api/pomizell/bgm", null],
    ["fetchDesktopSnapshot", fetchDesktopSnapshot, "GET", "/api/pomizell/desktop-snapshot", null],
    ["fetchDialogue", fetchDialogue, "GET", "/api/pomizell/dialogue", null],
    [
      "sendTelemetryEvent",
      () =>
        sendTelemetryEvent({
          event: "heartbeat",
          installId: "id",
          platform: "linux",
          version: "0.7.31",
        }),
      "POST",
      "/api/pomizell/desktop-telemetry",
      { event: "heartbeat", installId: "id", platform: "linux", version: "0.7.31" },
    ],
  ])("%s", async (_name, call, method, path, body) => {
    await call();
    expect(requestsSent()).toEqual([{ method, url: `${serverOrigin}${path}`, body }]);
  });

  it("checkReply posts the code and parses the state", async () => {
    routes["/api/pomizell/messages"] = {
      status: 200,
      body: '{"state":"reply","id":"e1","arrivedAt":9,"reply":"응"}',
    };
    await expect(checkReply("123456")).resolves.toEqual({
      state: "reply",
      eventId: "e1",
      arrivedAt: 9,
      reply: "응",
    });
    expect(requestsSent()[0]?.body).toEqual({ action: "check_reply", accessCode: "123456" });
  });
});

describe("lookupOpenRoom", () => {
  const game = partnerGameIds.find((id) => id !== relayedGameId) ?? "";
  const path = partnerGames.get(game)?.roomLookupPath ?? "";

  it.each([
    ["404", 404, '{"error":"none"}', null],
    ["200 with a padded lower-case code", 200, '{"roomCode":"  ab12cd "}', "AB12CD"],
    ["200 with five characters", 200, '{"roomCode":"AB12C"}', null],
    ["200 with the code inside room", 200, '{"room":{"code":"ZX34CV"}}', "ZX34CV"],
    ["200 with a body that is not JSON", 200, "<html>", null],
  ])("%s", async (_name, status, body, expected) => {
    routes[path] = { status, body };
    await expect(lookupOpenRoom(game)).resolves.toBe(expected);
    expect(requestsSent()).toEqual([{ method: "GET", url: `${serverOrigin}${path}`, body: null }]);
  });

  it("fails on 503", async () => {
    routes[path] = { status: 503, body: "" };
    await expect(lookupOpenRoom(game)).rejects.toThrow(roomLookupFailedText);
  });

  it("looks the relayed game up through its relay path", async () => {
    await lookupOpenRoom(relayedGameId);
    expect(requestsSent()[0]?.url).toBe(
      `${serverOrigin}${partnerGames.get(relayedGameId)?.roomLookupPath}`,
    );
  });

  it("asks nothing for a game outside the list", async () => {
    await expect(lookupOpenRoom("elsewhere")).resolves.toBeNull();
    expect(host.calls).toHaveLength(0);
  });
});
