// @vitest-environment jsdom
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fallbackBgmCatalogue, type BgmCatalogue } from "./bgmCatalogue";
import { bgmPlayerStorageKey } from "./bgmPlayerState";
import { MusicPlayerPanel, type MusicPlayerPanelProps } from "./MusicPlayerPanel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const server: BgmCatalogue = {
  playbackMode: "sequential",
  revision: "r1",
  tracks: ["s1", "s2", "bgm-03", "s4"].map((id, i) => ({
    id,
    name: `서버 ${i + 1}`,
    src: `/bgm/${id}.wav`,
    sortOrder: i + 1,
  })),
};

let root: Root;
let container: HTMLDivElement;
let plays: number;

async function render(props: Partial<MusicPlayerPanelProps>) {
  const full: MusicPlayerPanelProps = {
    catalog: fallbackBgmCatalogue,
    catalogReady: true,
    volume: 0.5,
    visible: true,
    onVolume: () => {},
    onClose: () => {},
    ...props,
  };
  await act(async () => root.render(createElement(MusicPlayerPanel, full)));
}

function stored(): Record<string, unknown> | null {
  const text = localStorage.getItem(bgmPlayerStorageKey);
  return text === null ? null : JSON.parse(text);
}

function audio(): HTMLAudioElement | null {
  return container.querySelector("audio");
}

function loadMetadata(duration: number) {
  const element = audio()!;
  Object.defineProperty(element, "duration", { configurable: true, value: duration });
  act(() => {
    element.dispatchEvent(new Event("loadedmetadata"));
  });
}

async function click(element: Element | null | undefined) {
  await act(async () => (element as HTMLButtonElement).click());
}

function text(selector: string): string {
  return container.querySelector(selector)?.textContent ?? "";
}

beforeEach(() => {
  localStorage.clear();
  plays = 0;
  vi.spyOn(HTMLMediaElement.prototype, "load").mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, "play").mockImplementation(async () => {
    plays += 1;
  });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.restoreAllMocks();
});

describe("MusicPlayerPanel", () => {
  it("starts on the first built-in track in random mode and plays nothing by itself", async () => {
    await render({});
    expect(text(".now-playing strong")).toBe("BGM 01");
    expect(text(".playback-mode")).toBe("랜덤");
    expect(container.querySelector(".player-status")?.getAttribute("data-state")).toBe("loading");
    expect(plays).toBe(0);
  });

  it("stores nothing and loads nothing until the server list has settled", async () => {
    localStorage.setItem(
      bgmPlayerStorageKey,
      JSON.stringify({ trackId: "bgm-03", position: 95.5, mode: "sequential" }),
    );
    const before = localStorage.getItem(bgmPlayerStorageKey);
    await render({ catalogReady: false });
    expect(text(".now-playing strong")).toBe("BGM 03");
    expect(audio()).toBeNull();
    expect(localStorage.getItem(bgmPlayerStorageKey)).toBe(before);
  });

  it("finds the stored track in the server's list and resumes it there", async () => {
    localStorage.setItem(bgmPlayerStorageKey, JSON.stringify({ trackId: "s2", position: 95.5 }));
    await render({ catalogReady: false });
    expect(text(".now-playing strong")).toBe("BGM 01");
    await render({ catalog: server, catalogReady: true });
    expect(text(".now-playing strong")).toBe("서버 2");
    expect(stored()).toMatchObject({ trackId: "s2", position: 95.5 });
    loadMetadata(200);
    expect(audio()!.currentTime).toBe(95.5);
    expect(text(".progress-bar span")).toBe("1:35");
  });

  it("resumes a shorter track a quarter second before its end", async () => {
    localStorage.setItem(
      bgmPlayerStorageKey,
      JSON.stringify({ trackId: "bgm-03", position: 95.5 }),
    );
    await render({});
    loadMetadata(60);
    expect(audio()!.currentTime).toBe(59.75);
  });

  it("keeps the list position when the stored track is not in the new list", async () => {
    await render({ catalogReady: false });
    await click(container.querySelectorAll(".track-select")[2]);
    await render({
      catalog: { ...server, tracks: server.tracks.map((t) => ({ ...t, id: `n-${t.id}` })) },
    });
    expect(text(".now-playing strong")).toBe("서버 3");
    expect(stored()).toMatchObject({ trackId: "n-bgm-03", position: 0 });
  });

  it("moves through the modes, storing each at once, and orders next by the mode", async () => {
    await render({ catalog: server });
    const mode = () => container.querySelector(".playback-mode") as HTMLButtonElement;
    expect(mode().textContent).toBe("전체");
    act(() => mode().click());
    expect(mode().textContent).toBe("한곡");
    expect(stored()?.mode).toBe("repeat-one");
    // The next button leaves repeat-one to move on.
    await click(container.querySelector('[aria-label="다음 곡"]'));
    expect(text(".now-playing strong")).toBe("서버 2");
    // The end of a track in repeat-one starts it again.
    await act(async () => {
      audio()!.dispatchEvent(new Event("ended"));
    });
    expect(text(".now-playing strong")).toBe("서버 2");
    act(() => mode().click());
    act(() => mode().click());
    expect(stored()?.mode).toBe("sequential");
  });

  it("shows only the favourites, numbered by their place in the whole list", async () => {
    await render({});
    const toggles = container.querySelectorAll(".favorite-toggle");
    await click(toggles[1]);
    await click(toggles[3]);
    await click(container.querySelector(".playlist-tools button"));
    const rows = [...container.querySelectorAll(".track-select")].map((row) => row.textContent);
    expect(rows).toEqual(["02BGM 02", "04BGM 04"]);
    expect(text(".playlist-tools span")).toBe("2곡");
    expect(stored()).toMatchObject({ favoriteOnly: true, favoriteTrackIds: ["bgm-02", "bgm-04"] });
  });

  it("says so when favourites-only finds none", async () => {
    localStorage.setItem(bgmPlayerStorageKey, JSON.stringify({ favoriteOnly: true }));
    await render({});
    expect(text(".playlist-empty")).toBe("즐겨찾기한 곡이 아직 없어요.");
  });

  it.each([
    [2, "인터넷 연결을 확인해 주세요."],
    [4, "곡을 불러오지 못했어요."],
  ])("a media error with code %i reads %s, with a retry", async (code, message) => {
    await render({});
    const element = audio()!;
    Object.defineProperty(element, "error", { configurable: true, value: { code } });
    act(() => {
      element.dispatchEvent(new Event("error"));
    });
    expect(text(".player-status span")).toBe(message);
    await click(container.querySelector(".player-status button"));
    expect(plays).toBe(1);
  });

  const button = (label: string) => container.querySelector(`button[aria-label="${label}"]`);

  it.each<[string, () => Promise<void>]>([
    [
      "the built-in list settles (no server list, or none with a valid track)",
      async () => {
        await render({ catalogReady: true, volume: 0.45 });
      },
    ],
    [
      "play is pressed before any list arrives",
      async () => {
        await click(button("재생"));
      },
    ],
    [
      "the server's list arrives",
      async () => {
        await render({ catalog: server, catalogReady: true, volume: 0.45 });
      },
    ],
    [
      "the server's list arrives and the next track is chosen",
      async () => {
        await render({ catalog: server, catalogReady: true, volume: 0.45 });
        await click(button("다음 곡"));
      },
    ],
    [
      "a stored track with a stored volume of 2 resumes",
      async () => {
        localStorage.setItem(bgmPlayerStorageKey, JSON.stringify({ trackId: "bgm-02", volume: 2 }));
        await render({ catalogReady: true, volume: 0.45 });
        loadMetadata(120);
      },
    ],
  ])("plays at the settings' volume when %s", async (_name, step) => {
    await render({ catalogReady: false, volume: 0.45 });
    await step();
    expect(audio()?.volume).toBe(0.45);
    await render({ catalogReady: true, volume: 0.2 });
    expect(audio()?.volume).toBe(0.2);
  });

  it("is hidden from assistive technology while its panel is closed", async () => {
    await render({ visible: false });
    const panel = container.querySelector("section")!;
    expect(panel.className).toBe("pixel-panel playlist-panel is-hidden");
    expect(panel.getAttribute("aria-hidden")).toBe("true");
  });
});
