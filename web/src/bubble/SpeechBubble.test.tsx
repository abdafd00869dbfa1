// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BubbleMessage } from "./bubbleMessage";
import { PixelIcon, pixelIconGlyphs, type PixelIconName } from "./PixelIcon";
import { SpeechBubble } from "./SpeechBubble";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

beforeEach(() => {
  container = document.createElement("div");
  root = createRoot(container);
});

afterEach(async () => {
  await act(async () => root.unmount());
});

async function draw(message: BubbleMessage, onActivate = vi.fn()) {
  await act(async () => root.render(<SpeechBubble message={message} onActivate={onActivate} />));
  return container.querySelector(".speech-bubble") as HTMLElement;
}

const line: BubbleMessage = { id: "tap", text: "안녕!", tone: "yellow" };

describe("SpeechBubble", () => {
  it.each([
    ["a link without action or cta", { url: "https://orilune.example/a" }, "눌러서 보기 →"],
    ["an action without cta", { action: { type: "open-reply" } }, "눌러서 완료 →"],
    ["a given cta", { url: "https://orilune.example/a", cta: "바로 보기 →" }, "바로 보기 →"],
  ])("draws %s as a button with its call to action", async (_name, extra, cta) => {
    const onActivate = vi.fn();
    const message = { ...line, ...extra };
    const bubble = await draw(message, onActivate);
    expect(bubble.tagName).toBe("BUTTON");
    expect(bubble.getAttribute("type")).toBe("button");
    expect(bubble.getAttribute("role")).toBeNull();
    expect(bubble.querySelector("small")?.textContent).toBe(cta);
    await act(async () => bubble.click());
    expect(onActivate).toHaveBeenCalledWith(message);
  });

  it("draws a line without link or action as a polite status region that cannot be pressed", async () => {
    const bubble = await draw(line);
    expect(bubble.tagName).toBe("DIV");
    expect(bubble.getAttribute("role")).toBe("status");
    expect(bubble.getAttribute("aria-live")).toBe("polite");
    expect(bubble.querySelector("small")).toBeNull();
    expect(bubble.dataset).toMatchObject({ kind: "message", service: "false", tone: "yellow" });
    expect(bubble.hasAttribute("data-variant")).toBe(false);
    expect(bubble.querySelector(".bubble-spark")?.textContent).toBe("✦");
    expect(bubble.querySelector(".bubble-copy")?.innerHTML).toBe("안녕!");
  });

  it("keeps the clock a status region that is not announced, date and time apart", async () => {
    const bubble = await draw({ id: "clock", text: "03.07(금) 09:05", tone: "purple" });
    expect(bubble.getAttribute("role")).toBe("status");
    expect(bubble.getAttribute("aria-live")).toBe("off");
    expect(bubble.dataset.kind).toBe("clock");
    expect(bubble.querySelector(".clock-text .clock-date")?.textContent).toBe("03.07(금)");
    expect(bubble.querySelector(".clock-text strong.clock-time")?.textContent).toBe("09:05");
    expect(bubble.querySelector(".bubble-spark")).toBeNull();
  });

  it("shows the LIVE ON mark instead of the text of a live message", async () => {
    const bubble = await draw({
      id: "live-1",
      text: "LIVE ON",
      tone: "pink",
      variant: "live",
      url: "https://video.example/live",
    });
    expect(bubble.dataset).toMatchObject({ service: "true", variant: "live", kind: "message" });
    expect(bubble.querySelector(".live-on > i")?.childNodes).toHaveLength(0);
    expect(bubble.querySelector(".live-on > strong")?.textContent).toBe("L I V E\u00a0\u00a0O N");
    expect(bubble.querySelector(".bubble-copy")).toBeNull();
  });

  it.each([
    ["service", "true"],
    ["schedule", "true"],
    ["todo", "true"],
  ] as const)("marks the %s variant as a service bubble", async (variant, service) => {
    const bubble = await draw({ ...line, variant });
    expect(bubble.dataset).toMatchObject({ service, variant });
  });

  it.each([
    [
      "both emphases",
      "포미 대시",
      "할 일 제목",
      '<strong class="bubble-leading-emphasis">포미 대시</strong> 새 소식<br><strong class="bubble-emphasis">할 일 제목</strong>',
    ],
    ["empty emphases", "", "", "새 소식"],
  ])("draws %s", async (_name, leadingEmphasis, emphasis, html) => {
    const bubble = await draw({ ...line, text: "새 소식", leadingEmphasis, emphasis });
    expect(bubble.querySelector(".bubble-copy")?.innerHTML).toBe(html);
  });
});

describe("PixelIcon", () => {
  it.each([
    ["launch", 0x2726],
    ["memo", 0x25a4],
    ["todo", 0x2713],
    ["music", 0x266b],
    ["settings", 0x2699],
    ["message", 0x25b0],
    ["alert", 0x21],
    ["pin", 0x25c6],
    ["close", 0xd7],
  ] as [PixelIconName, number][])(
    "%s is one glyph, hidden from assistive technology",
    async (name, code) => {
      expect([...pixelIconGlyphs[name]].map((glyph) => glyph.codePointAt(0))).toEqual([code]);
      await act(async () => root.render(<PixelIcon name={name} />));
      const icon = container.querySelector("span")!;
      expect(icon.className).toBe(`pixel-icon pixel-icon-${name}`);
      expect(icon.getAttribute("aria-hidden")).toBe("true");
      expect(icon.textContent).toBe(String.fromCodePoint(code));
    },
  );
});
