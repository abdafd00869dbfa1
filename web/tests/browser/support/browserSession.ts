import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page, type Route } from "playwright-core";

export interface BrowserSession {
  context: BrowserContext;
  close(): Promise<void>;
}

/** Debian's Chromium, headless, with a fresh profile and nothing of its own on the network. */
export async function startChromium(): Promise<BrowserSession> {
  const profile = await mkdtemp(join(tmpdir(), "pomizell-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: { width: 360, height: 300 },
  });
  return {
    context,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

export interface SeenRequest {
  method: string;
  url: string;
  resourceType: string;
  contentType: string | undefined;
  body: string | null;
}

export type FakeAnswer = { status: number; body: string; contentType?: string };

/**
 * Answers every request to the server origin from a table of paths, as a fake server would,
 * and records what the page sent. Nothing reaches the network.
 */
export async function fakeServer(
  context: BrowserContext,
  origin: string,
  answers: Record<string, FakeAnswer>,
): Promise<SeenRequest[]> {
  const seen: SeenRequest[] = [];
  const cors = {
    "access-control-allow-origin": "*",
    "access-control-allow-headers": "content-type",
    "access-control-allow-methods": "GET, POST",
  };
  // Anything else off the loopback gets an empty page, so no request leaves the machine.
  await context.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) =>
      route.fulfill({
        status: 200,
        body: "<!doctype html><title>elsewhere</title>",
        contentType: "text/html",
      }),
  );
  await context.route(`${origin}/**`, async (route: Route) => {
    const request = route.request();
    if (request.method() === "OPTIONS") {
      await route.fulfill({ status: 204, headers: cors });
      return;
    }
    const url = new URL(request.url());
    seen.push({
      method: request.method(),
      url: request.url(),
      resourceType: request.resourceType(),
      contentType: request.headers()["content-type"],
      body: request.postData(),
    });
    const answer = answers[url.pathname] ?? { status: 404, body: '{"error":"없는 주소예요."}' };
    await route.fulfill({
      status: answer.status,
      body: answer.body,
      headers: { ...cors, "content-type": answer.contentType ?? "application/json" },
    });
  });
  return seen;
}

/** Records every window-open call of the page's windows, then lets it go ahead. */
export async function recordPopups(context: BrowserContext): Promise<void> {
  await context.addInitScript(() => {
    const calls: unknown[][] = [];
    const open = window.open.bind(window);
    Object.defineProperty(window, "__popupCalls", { value: calls });
    window.open = (...args: Parameters<typeof window.open>) => {
      calls.push(args);
      return open(...args);
    };
  });
}

export function popupCalls(page: Page): Promise<unknown[][]> {
  return page.evaluate(() => (window as unknown as { __popupCalls: unknown[][] }).__popupCalls);
}

/**
 * Web storage of `pageUrl`'s origin, cleared and filled from a blank page of that origin, so that
 * no running widget reads it first or writes back what it had read.
 */
export async function seedStorage(
  page: Page,
  pageUrl: string,
  values: Record<string, string> = {},
): Promise<void> {
  await page.route(`${pageUrl}/seed`, (route) =>
    route.fulfill({
      status: 200,
      body: "<!doctype html><title>seed</title>",
      contentType: "text/html",
    }),
  );
  await page.goto(`${pageUrl}/seed`);
  await page.evaluate((entries) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, values);
}
