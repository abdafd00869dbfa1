// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Alert } from "../alerts/alert";
import { alertHistoryStorageKey } from "../alerts/alertHistory";
import { noteStorageAtStart } from "../storage/storageAtStart";
import { installFakeHost, MemoryStorage, type FakeHost } from "../testing/fakeHost";
import { DesktopWidget } from "./DesktopWidget";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let host: FakeHost;
let root: Root;
let container: HTMLElement;

const minute = 60_000;

function alert(id: string, kind: Alert["kind"], minutesAgo: number, body: string): Alert {
  return {
    id,
    kind,
    title: id,
    body,
    createdAt: Date.now() - minutesAgo * minute,
    readAt: null,
    action: { type: "open-url", url: "https://video.example/" },
  };
}

async function mount(alerts: Alert[] = []) {
  localStorage.setItem(alertHistoryStorageKey, JSON.stringify({ version: 1, alerts }));
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root.render(<DesktopWidget />));
  await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
}

const $ = (selector: string) => container.querySelector<HTMLElement>(selector);
const button = (name: string) =>
  [...container.querySelectorAll<HTMLButtonElement>("button")].find(
    (candidate) => candidate.getAttribute("aria-label") === name || candidate.title === name,
  );

async function press(target: HTMLElement | null | undefined) {
  await act(async () => target?.click());
}

async function key(name: string) {
  await act(async () => {
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));
  });
}

function openPanel(): string {
  if ($(".memo-panel")) return "memo";
  if ($(".playlist-panel:not(.is-hidden)")) return "playlist";
  return "none";
}

beforeEach(() => {
  localStorage.clear();
  host = installFakeHost();
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
});

describe("the main widget", () => {
  it("says in the bubble and the memo pad that storage held nothing it could read at start", async () => {
    host.answer("check_web_storage", () => ({ state: "read-only" }));
    noteStorageAtStart(localStorage);
    try {
      await mount();
      const said =
        "저장 폴더가 읽기 전용이라 저장해 둔 걸 불러오지 못했어. 쓸 수 있게 고친 다음 나를 다시 켜 줘!";
      expect(container.textContent).toContain(said);
      await press(button("메모"));
      expect($(".memo-panel .storage-unreadable")?.textContent).toBe(said);
      expect($(".memo-panel .panel-empty")).toBeNull();
    } finally {
      const heldSomething = new MemoryStorage();
      heldSomething.setItem("key", "[]");
      noteStorageAtStart(heldSomething);
    }
  });

  it("switches panels with the dock and stage buttons, and closes them with Escape and the scrim", async () => {
    await mount();
    await key("Escape");
    expect(openPanel()).toBe("none");
    await press(button("메모"));
    expect([openPanel(), !!$(".panel-scrim")]).toEqual(["memo", true]);
    await press(button("BGM 플레이리스트"));
    expect(openPanel()).toBe("playlist");
    await press(button("BGM 플레이리스트"));
    expect([openPanel(), !!$(".playlist-panel.is-hidden")]).toEqual(["none", true]);
    await press(button("메모"));
    await key("Escape");
    expect(openPanel()).toBe("none");
    await press(button("메모"));
    await press($(".panel-scrim"));
    expect([openPanel(), !!$(".panel-scrim")]).toEqual(["none", false]);
  });

  it("shows the scene, buttons and sparks but no mascot before the catalogue and community answers", async () => {
    await mount();
    expect($(".scene-background")).not.toBeNull();
    expect(container.querySelectorAll(".float-spark")).toHaveLength(2);
    expect($(".avatar")).toBeNull();
  });

  it("hides the window from the title bar and on a close request, and resizes from the grip", async () => {
    await mount();
    await press(button("창 숨기기"));
    await act(async () => host.emit("shell:close-requested", null));
    await act(async () => {
      $(".resize-grip")?.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true, button: 0 }));
    });
    const commands = host.calls.map((call) => call.command);
    expect(commands.filter((command) => command === "shell:window/hide")).toHaveLength(2);
    expect(
      host.calls.find((call) => call.command === "shell:window/start_resize_dragging")?.args,
    ).toEqual({
      direction: "SouthEast",
    });
  });

  it("makes a clicked notification's alert the shown one; an unknown id changes nothing", async () => {
    await mount([alert("other-a", "other", 10, "방 A"), alert("other-b", "other", 5, "방 B")]);
    const bubble = () => $(".speech-bubble")?.textContent ?? "";
    expect(bubble()).toContain("방 A");
    await act(async () => host.emit("desktop-notification-clicked", "no-such-alert"));
    expect(bubble()).toContain("방 A");
    await press(button("메모"));
    await act(async () => host.emit("desktop-notification-clicked", "other-b"));
    expect([bubble().includes("방 B"), openPanel()]).toEqual([true, "none"]);
  });

  it("keeps a shown live alert when a lower alert's notification is clicked", async () => {
    await mount([
      alert("youtube-live-1", "live", 10, "방송"),
      alert("other-b", "other", 5, "방 B"),
    ]);
    expect($(".speech-bubble")?.getAttribute("data-variant")).toBe("live");
    await act(async () => host.emit("desktop-notification-clicked", "other-b"));
    expect($(".speech-bubble")?.getAttribute("data-variant")).toBe("live");
  });
});
