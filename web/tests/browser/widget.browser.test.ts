import { createRequire } from "node:module";
import { mkdir } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { buildSettings } from "../../src/config/buildSettings";
import { partnerGameFor } from "../../src/server/partnerGames";
import {
  popupCalls,
  recordPopups,
  seedStorage,
  startChromium,
  type BrowserSession,
} from "./support/browserSession";
import { startGameServer, type GameServer } from "./support/gameServer";
import { serveBuiltPage, type RunningServer } from "./support/servers";

// The main widget in Chromium against the fake game server and its generated art: the alert the
// bubble shows, the join-game wait, the unread badge, and an accessibility scan.

const origin = new URL(buildSettings.serverOrigin).origin;
const artifacts = process.env.POMIZELL_WEB_ARTIFACTS ?? join(tmpdir(), "pomizell-web-artifacts");
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
const historyKey = "pomizell.alert-history.v1";
const minute = 60_000;
const liveStream = { id: "live-7", title: "포미 라이브", url: "https://video.example/live-7" };

let session: BrowserSession;
let built: RunningServer;
let server: GameServer;

function snapshot(live: boolean) {
  const now = Date.now();
  return {
    lastSuccessfulSync: now,
    generatedAt: now,
    onAir: { generatedAt: now, games: {} },
    desktopAlert: { announcement: null },
    youtube: {
      channelId: buildSettings.videoChannelId,
      latestVideo: null,
      live: live ? { isLive: true, video: liveStream } : { isLive: false, video: null },
    },
  };
}

// A mascot past its seventh day, so that the built-in art draws it.
function community() {
  const now = Date.now();
  return {
    serverNow: now,
    gameState: {
      equipped: {},
      cycleStartedAt: now - 8 * 86_400_000,
      clockOffsetMs: 0,
      backgroundId: "room",
      fullness: 80,
      pet: { name: "콩이", expedition: null },
    },
    backgroundCatalog: null,
  };
}

interface StoredAlert {
  id: string;
  kind: string;
  title: string;
  body: string;
  createdAt: number;
  readAt: number | null;
  action?: Record<string, unknown>;
}

async function seededPage(alerts: StoredAlert[]): Promise<Page> {
  const page = await session.context.newPage();
  await page.setViewportSize({ width: 430, height: 690 });
  await seedStorage(page, built.url, {
    [historyKey]: JSON.stringify({ version: 1, alerts }),
  });
  await page.goto(`${built.url}/`);
  await page.locator("main.desktop-widget").waitFor();
  return page;
}

function storedAlerts(page: Page): Promise<StoredAlert[]> {
  return page.evaluate(
    (key) => JSON.parse(localStorage.getItem(key) ?? "{}").alerts ?? [],
    historyKey,
  );
}

const bubbleText = (page: Page) => page.locator(".speech-bubble").innerText();

beforeAll(async () => {
  [built, server, session] = await Promise.all([
    serveBuiltPage(),
    startGameServer(),
    startChromium(),
  ]);
  await server.serve(session.context, origin);
  await recordPopups(session.context);
});

beforeEach(async () => {
  await server.reset();
  await server.addRoutes([
    { method: "POST", path: "/api/pomizell/community", json: community() },
    { method: "GET", path: "/api/pomizell/desktop-snapshot", json: snapshot(false) },
  ]);
});

afterAll(async () => {
  await Promise.all([session?.close(), built?.close(), server?.close()]);
});

describe("the main widget against the fake game server", () => {
  it("shows a later live alert over an unread reply, then the reply once the live alert is read", async () => {
    await server.addRoutes([
      { method: "GET", path: "/api/pomizell/desktop-snapshot", json: snapshot(true) },
    ]);
    const reply: StoredAlert = {
      id: "reply-ev-1",
      kind: "reply",
      title: "문자 답장이 왔어!",
      body: "답장 내용을 확인해 줘!",
      createdAt: Date.now() - 10 * minute,
      readAt: null,
      action: { type: "open-reply" },
    };
    const page = await seededPage([reply]);
    const bubble = page.locator(".speech-bubble");
    await expect.poll(() => bubble.getAttribute("data-variant")).toBe("live");
    expect(await bubbleText(page)).toContain("L I V E");
    await expect(page.getByRole("button", { name: "포미의 답장 보기" }).count()).resolves.toBe(1);
    await mkdir(artifacts, { recursive: true });
    await page.screenshot({ path: join(artifacts, "web-widget-live.png") });

    // Pressing the live bubble opens the stream and marks it read: the reply comes next at once.
    await bubble.click();
    await expect.poll(() => bubbleText(page)).toContain("문자 답장이 왔어!");
    expect((await popupCalls(page)).map((call) => call[0])).toEqual([liveStream.url]);
    const stored = await storedAlerts(page);
    expect(stored.find((alert) => alert.kind === "live")?.readAt).not.toBeNull();
    expect(stored.find((alert) => alert.id === reply.id)?.readAt).toBeNull();
    await page.close();
  });

  it("tells in the bubble that the room code is still coming after four failed lookups, and keeps the alert unread", async () => {
    const gameId = "pomi-dash";
    const lookup = partnerGameFor(gameId).roomLookupPath;
    const path = new URL(lookup, origin).pathname;
    await server.addRoutes([{ method: "GET", path, status: 500, json: { error: "down" } }]);
    const room: StoredAlert = {
      id: "room-pomi-dash-1",
      kind: "game_room",
      title: "오릴룬 새 게임방!",
      body: "포미 대시 새 게임방이 열렸어!",
      createdAt: Date.now() - minute,
      readAt: null,
      action: { type: "join-game", gameId },
    };
    const page = await seededPage([room]);
    await expect.poll(() => bubbleText(page)).toContain("새 게임방이 열렸어!");
    const clickedAt = Date.now();
    await page.locator(".speech-bubble").click();
    await expect
      .poll(() => bubbleText(page), { timeout: 10_000 })
      .toContain("입장 코드를 아직 받는 중이야!");
    expect(await bubbleText(page)).toContain("잠시 뒤 다시 입장 →");

    const lookups = (await server.log())
      .filter((entry) => entry.path === path && entry.time >= clickedAt - 50)
      .map((entry) => entry.time);
    expect(lookups).toHaveLength(4);
    const gaps = lookups.slice(1).map((time, index) => time - (lookups[index] ?? time));
    gaps.forEach((gap, index) => expect(gap).toBeGreaterThanOrEqual([300, 600, 1200][index]! - 20));
    expect((await storedAlerts(page)).find((alert) => alert.id === room.id)?.readAt).toBeNull();
    await page.screenshot({ path: join(artifacts, "web-widget-room-wait.png") });
    await page.close();
  });

  it("caps the unread badge at 99 while its name gives the real count, and passes an accessibility scan", async () => {
    const now = Date.now();
    const alerts: StoredAlert[] = Array.from({ length: 100 }, (_, n) => ({
      id: `other-${n}`,
      kind: "other",
      title: `소식 ${n}`,
      body: "",
      createdAt: now - (n + 1) * minute,
      readAt: null,
    }));
    const page = await seededPage(alerts);
    const button = page.locator(".floating-alerts");
    await expect.poll(() => button.getAttribute("aria-label")).toBe("알림 보관함, 안 읽음 100개");
    expect(await button.locator("b").getAttribute("data-count")).toBe("99");
    expect(await button.locator("b").evaluate((b) => getComputedStyle(b, "::after").content)).toBe(
      '"99"',
    );
    await page.locator(".avatar[data-ready='true']").waitFor({ timeout: 15_000 });
    await page.screenshot({ path: join(artifacts, "web-widget-badge.png") });

    await page.addScriptTag({ path: axePath });
    const violations = await page.evaluate(async () => {
      const axe = (
        window as unknown as {
          axe: {
            run(context: unknown): Promise<{
              violations: {
                id: string;
                impact: string;
                nodes: { target: string[]; failureSummary: string }[];
              }[];
            }>;
          };
        }
      ).axe;
      const result = await axe.run({ include: [["main.desktop-widget"]] });
      return result.violations.map(({ id, impact, nodes }) => ({
        id,
        impact,
        nodes: nodes.map((node) => `${node.target.join(" ")}: ${node.failureSummary}`),
      }));
    });
    expect(violations.filter((v) => v.impact === "serious" || v.impact === "critical")).toEqual([]);
    await page.close();
  });
});
