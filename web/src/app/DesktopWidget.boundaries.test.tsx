// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../testing/fakeHost";
import { DesktopWidget } from "./DesktopWidget";

// One part that throws while it draws (a bad value from the server, say) blanks only itself.

vi.mock("../scene/SceneBackground", () => ({
  SceneBackground: () => {
    throw new Error("장면을 그릴 수 없어요");
  },
}));
vi.mock("../memos/MemoPanel", () => ({
  MemoPanel: () => {
    throw new Error("메모장을 그릴 수 없어요");
  },
}));

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLElement;

const button = (name: string) =>
  [...container.querySelectorAll<HTMLButtonElement>("button")].find(
    (candidate) => candidate.getAttribute("aria-label") === name || candidate.title === name,
  );

beforeEach(async () => {
  localStorage.clear();
  installFakeHost();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root.render(<DesktopWidget />));
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  vi.restoreAllMocks();
});

describe("a part of the widget that throws", () => {
  it("leaves the rest of the widget, logs the error, and lets other panels open", async () => {
    expect(container.querySelector(".scene-background")).toBeNull();
    expect(container.querySelector(".character-stage")).not.toBeNull();
    expect(button("메모")).toBeDefined();

    await act(async () => button("메모")?.click());
    expect(container.querySelector(".memo-panel")).toBeNull();
    expect(container.querySelector(".panel-scrim")).not.toBeNull();
    expect(container.querySelector(".desktop-widget nav")).not.toBeNull();

    await act(async () => button("할 일")?.click());
    expect(container.querySelector(".todo-panel")).not.toBeNull();

    const logged = vi.mocked(console.error).mock.calls.map((call) => String(call[0]));
    expect(logged).toEqual(
      expect.arrayContaining(["포미젤: scene 그리기 실패", "포미젤: memo panel 그리기 실패"]),
    );
  });
});
