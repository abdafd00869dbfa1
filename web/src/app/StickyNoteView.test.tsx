// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoStorageKey, type Memo } from "../memos/memoStore";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { StickyNoteView } from "./StickyNoteView";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const memo: Memo = {
  id: "memo-1",
  text: "처음",
  color: "yellow",
  pinned: true,
  createdAt: 1,
  updatedAt: 1,
};

let host: FakeHost;
let root: Root;
let view: HTMLDivElement;

function stored(): Memo[] {
  return JSON.parse(localStorage.getItem(memoStorageKey) ?? "[]") as Memo[];
}

async function mount(list: Memo[] = [memo]) {
  localStorage.setItem(memoStorageKey, JSON.stringify(list));
  view = document.createElement("div");
  root = createRoot(view);
  await act(async () => root.render(<StickyNoteView noteId="memo-1" />));
}

async function click(selector: string) {
  await act(async () => view.querySelector<HTMLElement>(selector)!.click());
}

beforeEach(() => {
  localStorage.clear();
  host = installFakeHost("sticky-memo-1");
});

afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  vi.useRealTimers();
});

describe("the sticky-note view", () => {
  it("asks to be shown, stores every keystroke and reads 저장됨 450 ms after the last", async () => {
    vi.useFakeTimers();
    await mount();
    expect(host.calls.map((call) => call.command)).toContain("show_current_window_when_ready");
    const area = view.querySelector("textarea")!;
    const status = () => view.querySelector(".sticky-save-status")!.textContent;
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    await act(async () => {
      setter.call(area, "처음 고침");
      area.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(stored()[0]?.text).toBe("처음 고침");
    expect(status()).toBe("저장 중…");
    await act(async () => vi.advanceTimersByTime(449));
    expect(status()).toBe("저장 중…");
    await act(async () => vi.advanceTimersByTime(1));
    expect(status()).toBe("저장됨");
  });

  it.each([
    ["the window follows", false, false],
    ["the window refuses", true, true],
  ])("unpinning when %s leaves the memo pinned %s", async (_name, refuse, pinnedAfter) => {
    if (refuse) {
      host.answer("set_current_window_always_on_top", () => {
        throw "창을 항상 위에 두지 못했어요.";
      });
    }
    await mount();
    await click('button[aria-label="항상 위 끄기"]');
    expect(host.calls).toContainEqual({
      command: "set_current_window_always_on_top",
      args: { enabled: false },
    });
    expect(stored()[0]?.pinned).toBe(pinnedAfter);
    expect(view.querySelector(".sticky-header button")!.getAttribute("data-active")).toBe(
      String(pinnedAfter),
    );
  });

  it("turns missing when the memo leaves storage elsewhere, closes from there, and comes back", async () => {
    await mount();
    const changed = async (list: Memo[]) => {
      localStorage.setItem(memoStorageKey, JSON.stringify(list));
      await act(async () => {
        window.dispatchEvent(new StorageEvent("storage", { key: memoStorageKey }));
      });
    };
    await changed([]);
    expect(view.querySelector(".sticky-note.missing")!.textContent).toContain(
      "메모를 찾지 못했어요.",
    );
    await click(".sticky-note.missing button");
    expect(host.calls.at(-1)?.command).toBe("close_current_window");
    await changed([{ ...memo, color: "mint" }]);
    expect(view.querySelector(".sticky-note")!.getAttribute("data-color")).toBe("mint");
  });
});

describe("the sticky-note view on a disk that takes no writes", () => {
  const type = async (text: string) => {
    const area = view.querySelector("textarea")!;
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    await act(async () => {
      setter.call(area, text);
      area.dispatchEvent(new Event("input", { bubbles: true }));
    });
  };
  const status = () => view.querySelector(".sticky-save-status")!.textContent;

  it.each([
    ["full", "저장 공간이 가득 차서 저장하지 못했어요."],
    ["read-only", "저장 폴더가 읽기 전용이라 저장하지 못했어. 쓰기가 되면 내가 다시 저장할게!"],
    ["unwritable", "저장 폴더에 쓸 수가 없어서 저장하지 못했어. 디스크를 한번 살펴봐 줘!"],
  ])(
    "says why (%s) instead of 저장됨, keeps the text, and stores it once the disk takes writes",
    async (state, text) => {
      vi.useFakeTimers();
      let disk = state;
      host.answer("check_web_storage", () => ({ state: disk }));
      await mount();
      await type("디스크가 가득");
      await act(async () => vi.advanceTimersByTime(450));
      expect(status()).toBe(text);
      expect(view.querySelector("textarea")!.value).toBe("디스크가 가득");

      // Another window's write of the older text does not take the typed text off the screen.
      localStorage.setItem(memoStorageKey, JSON.stringify([memo]));
      await act(async () => {
        window.dispatchEvent(new StorageEvent("storage", { key: memoStorageKey }));
      });
      expect(view.querySelector("textarea")!.value).toBe("디스크가 가득");

      const asked = host.calls.filter((call) => call.command === "check_web_storage").length;
      await act(async () => vi.advanceTimersByTime(60_000));
      expect(host.calls.filter((call) => call.command === "check_web_storage").length).toBe(
        asked + 1,
      );
      expect(status()).toBe(text);

      disk = "ok";
      await act(async () => vi.advanceTimersByTime(60_000));
      expect(stored()[0]?.text).toBe("디스크가 가득");
      // Stored, but not saved until the host says the disk took it.
      expect(status()).toBe(text);
      await act(async () => vi.advanceTimersByTime(450));
      expect(status()).toBe("저장됨");
    },
  );

  it("says that storage could not be read when its memo is missing from the start", async () => {
    host.answer("check_web_storage", () => ({ state: "read-only" }));
    await mount([]);
    const missing = view.querySelector(".sticky-note.missing")!.textContent;
    expect(missing).toContain("저장 폴더가 읽기 전용이라 저장해 둔 걸 불러오지 못했어.");
    expect(missing).not.toContain("메모를 찾지 못했어요.");
  });
});
