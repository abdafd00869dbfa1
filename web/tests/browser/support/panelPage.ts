import { createRequire } from "node:module";
import { mkdir, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { BrowserContext, Page } from "playwright-core";

// Opening the built widget with chosen web storage, a stand-in host whose keyring is plain page
// state, screenshots and accessibility scans.

export const artifacts =
  process.env.POMIZELL_WEB_ARTIFACTS ?? join(tmpdir(), "pomizell-web-artifacts");
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

export interface WidgetOptions {
  /** Web storage to start with (everything else is cleared). */
  storage?: Record<string, string>;
  /** Installs the stand-in host before the page's scripts run. */
  host?: boolean;
  /** The browser's user agent for this page. */
  userAgent?: string;
}

/** Stands in for the shell's page global: a keyring in page state, the relay through fetch. */
function standInHost() {
  const keyring: { code: string | null; writes: string[] } = { code: null, writes: [] };
  Object.defineProperty(window, "__keyring", { value: keyring });
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    "shell:secret/get_access_code": () => keyring.code,
    "shell:secret/set_access_code": (args) => {
      keyring.code = String(args.code);
      keyring.writes.push(keyring.code);
      return null;
    },
    "shell:secret/clear_access_code": () => {
      keyring.code = null;
      keyring.writes.push("");
      return null;
    },
    "shell:app/version": () => "0.7.31",
    "shell:notification/is_permission_granted": () => true,
    "shell:autostart/is_enabled": () => false,
    http_request: async (args) => {
      const request = args.request as { method: string; url: string; body: unknown };
      const response = await fetch(request.url, { method: request.method });
      return {
        status: response.status,
        body: await response.text(),
        contentType: response.headers.get("content-type") ?? "",
        finalUrl: response.url,
      };
    },
  };
  window.__POMIZELL_IPC__ = Object.freeze({
    windowLabel: "main",
    invoke: async (command: string, args?: Record<string, unknown>) =>
      answers[command]?.(args ?? {}) ?? null,
    listen: async () => () => undefined,
  });
}

export async function openWidget(
  context: BrowserContext,
  url: string,
  options: WidgetOptions = {},
): Promise<Page> {
  const page = await context.newPage();
  await page.setViewportSize({ width: 420, height: 700 });
  if (options.userAgent) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.setUserAgentOverride", { userAgent: options.userAgent });
  }
  // The sticky view of no memo only reads storage, so the seeding runs without a widget.
  await page.goto(`${url}/?view=sticky&noteId=storage-setup`);
  await page.evaluate((entries) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, options.storage ?? {});
  if (options.host) await page.addInitScript(standInHost);
  await page.goto(`${url}/`);
  await page.waitForSelector(".desktop-widget");
  return page;
}

/** Pulls the memo pad's first memo out as a sticky note: its pop-up, sized and drawn. */
export async function pullOutStickyNote(page: Page): Promise<Page> {
  const [note] = await Promise.all([
    page.waitForEvent("popup"),
    page.getByRole("button", { name: "포스트잇" }).first().click(),
  ]);
  await note.setViewportSize({ width: 300, height: 280 });
  await note.waitForSelector(".sticky-note textarea");
  return note;
}

/** Everything in the page's web storage, key by key. */
export function webStorage(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
}

export async function screenshot(page: Page, name: string): Promise<void> {
  await mkdir(artifacts, { recursive: true });
  await page.screenshot({ path: join(artifacts, `${name}.png`) });
}

export interface AxeViolation {
  id: string;
  impact: string | null;
  nodes: { target: string[] }[];
}

/**
 * The serious and critical accessibility violations inside the element. Colour contrast is left
 * out: the pastel palette is the product's look; its findings are written beside the screenshots.
 */
export async function seriousViolations(
  page: Page,
  selector: string,
  excused: readonly string[] = [],
): Promise<AxeViolation[]> {
  await page.addScriptTag({ path: axePath });
  const violations = await page.evaluate(async (within) => {
    const axe = (
      window as unknown as { axe: { run(context: unknown): Promise<{ violations: unknown }> } }
    ).axe;
    const result = await axe.run({ include: [within] });
    return result.violations as AxeViolation[];
  }, selector);
  const contrast = violations.find((violation) => violation.id === "color-contrast");
  await mkdir(artifacts, { recursive: true });
  const name = selector.replace(/[^a-z-]/g, "");
  await writeFile(
    join(artifacts, `contrast${name}.json`),
    JSON.stringify(contrast?.nodes.map(({ target }) => target) ?? [], null, 2),
  );
  return violations
    .filter((violation) => violation.id !== "color-contrast" && !excused.includes(violation.id))
    .filter((violation) => violation.impact === "serious" || violation.impact === "critical")
    .map(({ id, impact, nodes }) => ({
      id,
      impact,
      nodes: nodes.map(({ target }) => ({ target })),
    }));
}
