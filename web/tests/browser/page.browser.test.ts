import { mkdir } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildSettings } from "../../src/config/buildSettings";
import {
  fakeServer,
  popupCalls,
  recordPopups,
  startChromium,
  type BrowserSession,
  type SeenRequest,
} from "./support/browserSession";
import { serveBuiltPage, serveSources, type RunningServer } from "./support/servers";

const origin = new URL(buildSettings.serverOrigin).origin;
const windowsAgent =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
const artifacts = process.env.POMIZELL_WEB_ARTIFACTS ?? join(tmpdir(), "pomizell-web-artifacts");

let session: BrowserSession;
let built: RunningServer;
let sources: RunningServer;
let seen: SeenRequest[];

/** The page's own module loader, so that single source modules can be reached from a test. */
interface PageLoader {
  // eslint-disable-next-line @typescript-eslint/no-explicit-any -- each caller knows its module
  __load(path: string): Promise<any>;
}

beforeAll(async () => {
  [built, sources, session] = await Promise.all([
    serveBuiltPage(),
    serveSources(),
    startChromium(),
  ]);
  await recordPopups(session.context);
  seen = await fakeServer(session.context, origin, {
    "/api/pomizell/dialogue": {
      status: 200,
      body: JSON.stringify({ entries: [{ kind: "speech", content: "오늘은 창밖 구경하자!" }] }),
    },
    "/api/pomizell/bgm": { status: 200, body: '{"tracks":[]}' },
    "/api/pomizell/desktop-telemetry": { status: 200, body: '{"recordedAt":1700000000000}' },
    "/api/pomizell/desktop-snapshot": { status: 500, body: '{"error":"점검 중이에요."}' },
    "/pomizell": {
      status: 200,
      body: "<!doctype html><title>game</title>",
      contentType: "text/html",
    },
  });
});

afterAll(async () => {
  await Promise.all([session?.close(), built?.close(), sources?.close()]);
});

async function openPage(address: string, userAgent?: string): Promise<Page> {
  const page = await session.context.newPage();
  if (userAgent) {
    const cdp = await session.context.newCDPSession(page);
    await cdp.send("Network.setUserAgentOverride", { userAgent });
  }
  await page.goto(address);
  await page.waitForSelector("#root > *");
  return page;
}

async function rootAttributes(page: Page) {
  return page.evaluate(() => ({
    view: document.documentElement.dataset.view,
    platform: document.documentElement.dataset.platform,
  }));
}

describe("the built page in the browser preview", () => {
  it.each([
    ["/", "main", null],
    ["/#sticky/Note-01", "sticky", "Note-01"],
    ["/#sticky/note_01", "main", null],
    ["/?view=sticky&noteId=MEMO-9", "sticky", "MEMO-9"],
    ["/?view=sticky", "main", null],
    ["/?noteId=MEMO-9", "main", null],
  ])("%s opens the %s view", async (path, view, noteId) => {
    const page = await openPage(`${built.url}${path}`);
    expect(await rootAttributes(page)).toEqual({ view, platform: "other" });
    if (noteId) {
      expect(await page.locator(".sticky-note").getAttribute("data-note-id")).toBe(noteId);
    } else {
      await expect(page.locator("main.desktop-widget").count()).resolves.toBe(1);
    }
    await page.close();
  });

  it("marks the platform as windows in a browser on Windows", async () => {
    const page = await openPage(`${built.url}/`, windowsAgent);
    expect(await rootAttributes(page)).toEqual({ view: "main", platform: "windows" });
    await page.close();
  });

  it("shows the widget, asks the server with fetch and opens the game as a pop-up", async () => {
    const page = await openPage(`${built.url}/`);
    const dialogueUrl = `${origin}/api/pomizell/dialogue`;
    await expect.poll(() => seen.some((request) => request.url === dialogueUrl)).toBe(true);
    const dialogue = seen.filter((request) => request.url === dialogueUrl);
    expect(dialogue.length).toBeGreaterThan(0);
    expect(dialogue[0]).toMatchObject({
      method: "GET",
      resourceType: "fetch",
      contentType: undefined,
      body: null,
    });

    await mkdir(artifacts, { recursive: true });
    await page.screenshot({ path: join(artifacts, "web-main-widget.png") });

    const [popup] = await Promise.all([
      page.waitForEvent("popup"),
      page.getByRole("button", { name: "실행" }).click(),
    ]);
    await popup.waitForLoadState();
    expect(popup.url()).toBe(`${origin}/pomizell`);
    expect(await popup.evaluate(() => window.name)).toBe("pomizell-game");
    expect(await popupCalls(page)).toEqual([
      [`${origin}/pomizell`, "pomizell-game", "popup,width=1180,height=820"],
    ]);
    await popup.close();
    await page.close();
  });
});

describe("the bridge's browser substitutes in a real browser", () => {
  let page: Page;

  beforeAll(async () => {
    page = await openPage(`${sources.url}/?view=sticky&noteId=harness`);
    await page.addScriptTag({ content: "window.__load = (path) => import(path);" });
  });

  afterAll(async () => {
    await page.close();
  });

  it("sends a POST body as JSON with its content type and a GET without either", async () => {
    seen.length = 0;
    const answers = await page.evaluate(async () => {
      const endpoints = await (window as unknown as PageLoader).__load("/src/server/endpoints.ts");
      const telemetry = await endpoints.sendTelemetryEvent({
        event: "heartbeat",
        installId: "0f0e0d0c-0b0a-4908-8706-050403020100",
        platform: "macos",
        version: "0.7.31",
      });
      const bgm = await endpoints.fetchBgmCatalogue();
      const failure = await endpoints.fetchDesktopSnapshot().then(
        () => "no failure",
        (error: Error) => error.message,
      );
      return { telemetry, bgm, failure };
    });
    expect(answers).toEqual({
      telemetry: { recordedAt: 1700000000000 },
      bgm: { tracks: [] },
      failure: "점검 중이에요.",
    });
    expect(
      seen.map(({ method, url, resourceType, contentType, body }) => ({
        method,
        url,
        resourceType,
        contentType,
        body,
      })),
    ).toEqual([
      {
        method: "POST",
        url: `${origin}/api/pomizell/desktop-telemetry`,
        resourceType: "fetch",
        contentType: "application/json",
        body: JSON.stringify({
          event: "heartbeat",
          installId: "0f0e0d0c-0b0a-4908-8706-050403020100",
          platform: "macos",
          version: "0.7.31",
        }),
      },
      {
        method: "GET",
        url: `${origin}/api/pomizell/bgm`,
        resourceType: "fetch",
        contentType: undefined,
        body: null,
      },
      {
        method: "GET",
        url: `${origin}/api/pomizell/desktop-snapshot`,
        resourceType: "fetch",
        contentType: undefined,
        body: null,
      },
    ]);
  });

  it.each([
    [
      "a link",
      "openLink",
      ["https://v.video.example/watch?v=1"],
      "https://v.video.example/watch?v=1",
      "pomizell-link",
      "popup,width=1040,height=760",
    ],
    [
      "the reply window",
      "openReplyWindow",
      ["123456"],
      `${origin}/pomizell`,
      "pomizell-reply",
      "popup,width=1180,height=820",
    ],
    [
      "the game page",
      "launchGame",
      [],
      `${origin}/pomizell`,
      "pomizell-game",
      "popup,width=1180,height=820",
    ],
  ])("opens %s as its pop-up", async (_name, operation, args, url, name, features) => {
    const before = (await popupCalls(page)).length;
    const [popup] = await Promise.all([
      page.waitForEvent("popup"),
      page.evaluate(
        async ([operation, args]) => {
          const bridge = await (window as unknown as PageLoader).__load("/src/host/bridge.ts");
          await bridge[operation as string](...(args as unknown[]));
        },
        [operation, args] as const,
      ),
    ]);
    await popup.waitForLoadState();
    expect(popup.url()).toBe(url);
    expect(await popup.evaluate(() => window.name)).toBe(name);
    expect((await popupCalls(page)).slice(before)).toEqual([[url, name, features]]);
    await popup.close();
  });

  it("opens a sticky note as a pop-up that shows the sticky view of that note", async () => {
    const [popup] = await Promise.all([
      page.waitForEvent("popup"),
      page.evaluate(async () => {
        const bridge = await (window as unknown as PageLoader).__load("/src/host/bridge.ts");
        await bridge.openStickyNote({ noteId: "memo-7", alwaysOnTop: true });
      }),
    ]);
    await popup.waitForSelector(".sticky-note");
    expect(new URL(popup.url()).search).toBe("?view=sticky&noteId=memo-7");
    expect(
      await popup.evaluate(() => [window.name, document.documentElement.dataset.view]),
    ).toEqual(["sticky-memo-7", "sticky"]);
    expect((await popupCalls(page)).at(-1)).toEqual([
      "/?view=sticky&noteId=memo-7",
      "sticky-memo-7",
      "popup,width=300,height=280",
    ]);
    await popup.close();
  });

  it("raises a page-level click event that the notification listener hears", async () => {
    const heard = await page.evaluate(async () => {
      const notifications = await (window as unknown as PageLoader).__load(
        "/src/notifications/notifications.ts",
      );
      const ids: string[] = [];
      const stop = await notifications.subscribeNotificationClicks((id: string) => ids.push(id));
      window.dispatchEvent(new CustomEvent("desktop-notification-clicked", { detail: "room-a-1" }));
      stop();
      window.dispatchEvent(new CustomEvent("desktop-notification-clicked", { detail: "room-a-2" }));
      return ids;
    });
    expect(heard).toEqual(["room-a-1"]);
  });
});
