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
