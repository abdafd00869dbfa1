// The shell's link-click script (host/shell/scripts/link_click.js), run in Chromium against a stub
// of the bridge that records what it is asked to open.
import { readFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startChromium, type BrowserSession } from "./support/browserSession";

const script = fileURLToPath(new URL("../../../host/shell/scripts/link_click.js", import.meta.url));

const stubBridge = `
  window.__opened = [];
  window.__POMIZELL_IPC__ = {
    invoke: async (command, args) => { window.__opened.push([command, args.url]); return null; },
  };
`;

// Every click ends here last: it notes whether the click was already prevented, then prevents it
// so that no case navigates the page away.
const stopNavigation = `window.addEventListener("click", (event) => {
  window.__prevented = event.defaultPrevented;
  event.preventDefault();
});`;

const page_html = `<!doctype html><body>
  <a id="blank" href="https://orilune.example/a" target="_blank">blank</a>
  <a id="plain" href="https://orilune.example/b">plain</a>
  <a id="mail" href="mailto:pomi@orilune.example" target="_blank">mail</a>
  <a id="tel" href="tel:+821012345678" target="_blank">tel</a>
  <a id="http" href="http://orilune.example/c" target="_blank">http</a>
  <a id="ftp" href="ftp://orilune.example/d" target="_blank">ftp</a>
  <a id="js" href="javascript:void(0)" target="_blank">js</a>
  <a id="nohref" target="_blank">no href</a>
  <a id="nested" href="https://orilune.example/e" target="_blank"><span id="inner">inner</span></a>
  <a id="prevented" href="https://orilune.example/f" target="_blank">prevented</a>
  <div id="host"></div>
  <script>
    document.getElementById("prevented").addEventListener("click", (e) => e.preventDefault());
    const shadow = document.getElementById("host").attachShadow({ mode: "open" });
    shadow.innerHTML = '<a id="shadowed" href="https://orilune.example/g" target="_blank">shadow</a>';
  </script>
</body>`;

let session: BrowserSession;
let page: Page;

beforeAll(async () => {
  session = await startChromium();
  const source = await readFile(script, "utf8");
  await session.context.route("https://pomizell.test/**", (route) =>
    route.fulfill({ status: 200, contentType: "text/html", body: page_html }),
  );
  await session.context.addInitScript(stubBridge);
  await session.context.addInitScript(source);
  await session.context.addInitScript(stopNavigation);
  page = await session.context.newPage();
  await page.goto("https://pomizell.test/");
});

afterAll(async () => {
  await session?.close();
});

async function click(
  selector: string,
  init: {
    button?: number;
    ctrlKey?: boolean;
    shiftKey?: boolean;
    metaKey?: boolean;
    altKey?: boolean;
  } = {},
): Promise<string[][]> {
  return page.evaluate(
    ({ selector, init }) => {
      (window as unknown as { __opened: string[][] }).__opened = [];
      const target =
        selector === "#shadowed"
          ? document.getElementById("host")!.shadowRoot!.getElementById("shadowed")!
          : document.querySelector(selector)!;
      target.dispatchEvent(
        new MouseEvent("click", { bubbles: true, cancelable: true, composed: true, ...init }),
      );
      return (window as unknown as { __opened: string[][] }).__opened;
    },
    { selector, init },
  );
}

describe("the link-click script", () => {
  const open = (url: string) => [["shell:opener/open_url", url]];
  const cases: [string, string, Parameters<typeof click>[1], string[][]][] = [
    ["target _blank", "#blank", {}, open("https://orilune.example/a")],
    ["a plain click", "#plain", {}, []],
    ["Ctrl held", "#plain", { ctrlKey: true }, open("https://orilune.example/b")],
    ["Shift held", "#plain", { shiftKey: true }, open("https://orilune.example/b")],
    ["Meta held", "#blank", { metaKey: true }, []],
    ["Alt held", "#blank", { altKey: true }, []],
    ["another button", "#blank", { button: 1 }, []],
    ["mailto:", "#mail", {}, open("mailto:pomi@orilune.example")],
    ["tel:", "#tel", {}, open("tel:+821012345678")],
    ["http:", "#http", {}, open("http://orilune.example/c")],
    ["ftp:", "#ftp", {}, []],
    ["javascript:", "#js", {}, []],
    ["no href", "#nohref", {}, []],
    ["an element inside the link", "#inner", {}, open("https://orilune.example/e")],
    ["a link in a shadow tree", "#shadowed", {}, open("https://orilune.example/g")],
    ["a click the page prevented", "#prevented", {}, []],
  ];
  it.each(cases)("%s", async (_name, selector, init, expected) => {
    expect(await click(selector, init)).toEqual(expected);
  });

  it("prevents the page's own navigation exactly for the links it opens", async () => {
    const prevented = () =>
      page.evaluate(() => (window as unknown as { __prevented: boolean }).__prevented);
    await click("#blank");
    expect(await prevented()).toBe(true);
    await click("#plain");
    expect(await prevented()).toBe(false);
  });
});
