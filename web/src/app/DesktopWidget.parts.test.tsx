// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import fc from "fast-check";
import type { ComponentType } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoStorageKey } from "../memos/memoStore";
import { installFakeHost } from "../testing/fakeHost";
import { DesktopWidget } from "./DesktopWidget";

// Each visible part of the widget can be made to throw while it draws; the rest must stay drawn,
// and the part must come back once its data changes.

const { faults, faulty } = vi.hoisted(() => {
  const faults = { failing: null as string | null };
  /** The module with its component `name` replaced by one that throws while `part` fails. */
  async function faulty(module: unknown, name: string, part: string) {
    const { createElement } = await import("react");
    const actual = module as Record<string, unknown>;
    const Actual = actual[name] as ComponentType<object>;
    function Faulty(props: object) {
      if (faults.failing === part) throw new Error(`${part}을(를) 그릴 수 없어요`);
      return createElement(Actual, props);
    }
    return { ...actual, [name]: Faulty };
  }
  return { faults, faulty };
});

vi.mock("../widget/TitleBar", async (original) =>
  faulty(await original(), "TitleBar", "title bar"),
);
vi.mock("../bubble/SpeechBubble", async (original) =>
  faulty(await original(), "SpeechBubble", "bubble"),
);
vi.mock("../widget/Stage", async (original) => faulty(await original(), "Stage", "stage"));
vi.mock("../scene/SceneBackground", async (original) =>
  faulty(await original(), "SceneBackground", "scene"),
);
vi.mock("../widget/Dock", async (original) => faulty(await original(), "Dock", "dock"));
vi.mock("../widget/ResizeGrip", async (original) =>
  faulty(await original(), "ResizeGrip", "resize grip"),
);
vi.mock("../music/MusicPlayerPanel", async (original) =>
  faulty(await original(), "MusicPlayerPanel", "music"),
);
vi.mock("../memos/MemoPanel", async (original) => faulty(await original(), "MemoPanel", "memo"));
vi.mock("../todos/TodoPanel", async (original) => faulty(await original(), "TodoPanel", "todo"));
vi.mock("../alerts/AlertCentre", async (original) =>
  faulty(await original(), "AlertCentre", "alerts"),
);
vi.mock("../settings/SettingsPanel", async (original) =>
  faulty(await original(), "SettingsPanel", "settings"),
);

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

type Panel = "memo" | "todo" | "alerts" | "settings";

/** Every part and what shows it drawn. */
const parts = {
  "title bar": ".drag-handle",
  bubble: ".speech-bubble",
  stage: ".character-stage",
  scene: ".scene-background",
  dock: ".pixel-dock",
  "resize grip": ".resize-grip",
  music: ".playlist-panel",
  memo: ".memo-panel",
  todo: ".todo-panel",
  alerts: ".notification-center",
  settings: ".settings-panel",
} as const;
type Part = keyof typeof parts;
const panels: Panel[] = ["memo", "todo", "alerts", "settings"];
/** The scene is drawn inside the stage, so it goes with it. */
const insideOf: Partial<Record<Part, Part>> = { scene: "stage" };

/** The button that opens each panel, and the part that carries it. */
const openers: Record<Panel, { name: string; on: Part }> = {
  memo: { name: "메모", on: "dock" },
  todo: { name: "할 일", on: "dock" },
  settings: { name: "설정", on: "dock" },
  alerts: { name: "알림 보관함", on: "stage" },
};

function button(container: HTMLElement, name: string): HTMLButtonElement | undefined {
  return [...container.querySelectorAll<HTMLButtonElement>("button")].find(
    (candidate) => candidate.getAttribute("aria-label") === name || candidate.title === name,
  );
}

async function drawWidget() {
  const view = render(<DesktopWidget />);
  await act(async () => vi.advanceTimersByTimeAsync(0));
  return view.container;
}

async function press(container: HTMLElement, name: string) {
  const target = button(container, name);
  expect(target, name).toBeDefined();
  await act(async () => target?.click());
}

const drawn = (container: HTMLElement, part: Part) => container.querySelector(parts[part]) !== null;

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2026, 5, 10, 12, 0, 30) });
  localStorage.clear();
  installFakeHost();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  // The player's audio element: jsdom plays nothing.
  vi.spyOn(HTMLMediaElement.prototype, "load").mockImplementation(() => undefined);
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => undefined);
});

afterEach(() => {
  faults.failing = null;
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("a part of the widget that throws while it draws", () => {
  it("leaves every other part drawn, whichever part it is and whichever panel is open", async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.constantFrom(...(Object.keys(parts) as Part[])),
        fc.constantFrom<Panel | null>(null, ...panels),
        async (failing, panel) => {
          faults.failing = failing;
          const container = await drawWidget();
          const openable = panel !== null && openers[panel].on !== failing;
          if (panel !== null && openable) await press(container, openers[panel].name);
          for (const part of Object.keys(parts) as Part[]) {
            const isPanel = (panels as string[]).includes(part);
            const expected =
              part !== failing &&
              insideOf[part] !== failing &&
              (!isPanel || (openable && part === panel));
            expect(drawn(container, part), `${part} with ${failing} failing`).toBe(expected);
          }
          expect(container.querySelector(".desktop-widget")).not.toBeNull();
          cleanup();
        },
      ),
      { numRuns: 40 },
    );
  }, 60_000);

  // How each part's data changes, once it no longer throws.
  const changes: [Part, Panel | null, (container: HTMLElement) => Promise<void>][] = [
    ["title bar", "settings", (container) => press(container, "모션 줄이기")],
    [
      "bubble",
      null,
      () =>
        act(async () => {
          await vi.advanceTimersByTimeAsync(60_000);
        }),
    ],
    ["stage", null, (container) => press(container, "메모")],
    ["dock", null, (container) => press(container, "알림 보관함")],
    ["resize grip", null, (container) => press(container, "메모")],
    [
      "memo",
      "memo",
      async () => {
        localStorage.setItem(memoStorageKey, JSON.stringify([{ id: "memo-b", text: "다른 창" }]));
        await act(async () => {
          window.dispatchEvent(new StorageEvent("storage", { key: memoStorageKey }));
        });
      },
    ],
  ];

  it.each(changes)("draws the %s again once its data changes", async (part, panel, change) => {
    faults.failing = part;
    const container = await drawWidget();
    if (panel) await press(container, openers[panel].name);
    expect(drawn(container, part)).toBe(false);

    faults.failing = null;
    await act(async () => vi.advanceTimersByTimeAsync(1_000));
    await change(container);
    expect(drawn(container, part)).toBe(true);
    const logged = vi.mocked(console.error).mock.calls.map((call) => String(call[0]));
    expect(logged).toContain(`포미젤: ${part === "memo" ? "memo panel" : part} 그리기 실패`);
  });
});
