// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoStorageKey, type Memo } from "../memos/memoStore";
import { answerStart } from "../storage/pageStorage";
import { noteStorageAtStart } from "../storage/storageAtStart";
import { todoStorageKey } from "../todos/todoStore";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { DesktopWidget } from "./DesktopWidget";
import { StickyNoteView } from "./StickyNoteView";

// The main widget and a sticky note over the page's web storage, with the host's answers on the
// disk given by the test.

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const readOnlyText =
  "저장 폴더가 읽기 전용이라 저장해 둔 걸 불러오지 못했어. 쓸 수 있게 고친 다음 나를 다시 켜 줘!";
const fullText = "저장 공간이 가득 차서 저장하지 못했어요.";

let host: FakeHost;
const roots: { root: Root; container: HTMLElement }[] = [];

async function mount(element: React.ReactElement): Promise<HTMLElement> {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  roots.push({ root, container });
  await act(async () => root.render(element));
  return container;
}

async function unmountAll() {
  for (const { root, container } of roots.splice(0)) {
    await act(async () => root.unmount());
    container.remove();
  }
}

const settle = () => act(async () => vi.advanceTimersByTimeAsync(0));

function button(within: HTMLElement, name: string): HTMLButtonElement {
  const found = [...within.querySelectorAll<HTMLButtonElement>("button")].find(
    (candidate) =>
      candidate.getAttribute("aria-label") === name ||
      candidate.title === name ||
      candidate.textContent === name,
  );
  if (!found) throw new Error(`no button ${name}`);
  return found;
}

async function press(target: HTMLElement) {
  await act(async () => target.click());
}

const valueSetter = (element: HTMLElement) =>
  Object.getOwnPropertyDescriptor(Object.getPrototypeOf(element), "value")!.set!;

async function type(field: HTMLInputElement | HTMLTextAreaElement, text: string) {
  await act(async () => {
    valueSetter(field).call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
    field.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

/** What web storage holds, every key. */
function storageBytes(): Record<string, string> {
  return Object.fromEntries(
    Array.from({ length: localStorage.length }, (_, index) => {
      const key = localStorage.key(index)!;
      return [key, localStorage.getItem(key)!];
    }),
  );
}

/** As another window's write reaches this one: the storage-change event. */
async function storageChanged() {
  await act(async () => {
    window.dispatchEvent(new StorageEvent("storage", { key: memoStorageKey }));
  });
}

beforeEach(() => {
  vi.useFakeTimers({
    now: new Date(2026, 5, 10, 12, 0),
    toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"],
  });
  localStorage.clear();
  host = installFakeHost();
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => Promise.reject(new TypeError("offline"))),
  );
});

afterEach(async () => {
  await unmountAll();
  host.remove();
  answerStart(false);
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  localStorage.clear();
});

describe("web storage after a start that could not read it", () => {
  it("writes nothing at all, whatever changes and whenever its writer was made", async () => {
    host.answer("check_web_storage", () => ({ state: "read-only" }));
    noteStorageAtStart(localStorage);
    const widget = await mount(<DesktopWidget />);
    await settle();
    expect(widget.textContent).toContain(readOnlyText);
    const before = storageBytes();
    expect(before).toEqual({});

    // A settings change (the title bar's opacity), a music change, a memo and a to-do.
    await type(widget.querySelector<HTMLInputElement>('input[aria-label="앱 투명도"]')!, "0.5");
    await press(button(widget, "BGM 플레이리스트"));
    await press(widget.querySelector<HTMLButtonElement>(".playback-mode")!);
    await type(widget.querySelector<HTMLInputElement>('input[aria-label="BGM 볼륨"]')!, "0.2");
    await press(button(widget, "메모"));
    await type(widget.querySelector("textarea")!, "잃으면 안 되는 메모");
    await press(button(widget, "메모 저장"));
    await press(button(widget, "할 일"));
    await type(widget.querySelector<HTMLInputElement>(".todo-compose input")!, "할 일 하나");
    await press(button(widget, "추가"));
    await act(async () => vi.advanceTimersByTimeAsync(3 * 60_000));

    expect(storageBytes()).toEqual(before);
  });

  it("still says so after a reload in the same run, the disk writable by then or not", async () => {
    host.answer("check_web_storage", () => ({ state: "read-only" }));
    noteStorageAtStart(localStorage);
    await mount(<DesktopWidget />);
    await settle();
    await unmountAll();

    for (const answer of [{ state: "read-only" }, { state: "ok", firstState: "read-only" }]) {
      host.answer("check_web_storage", () => answer);
      noteStorageAtStart(localStorage);
      const widget = await mount(<DesktopWidget />);
      await settle();
      expect(widget.textContent).toContain(readOnlyText);
      await press(button(widget, "메모"));
      expect(widget.querySelector(".memo-panel .storage-unreadable")?.textContent).toBe(
        readOnlyText,
      );
      expect(widget.querySelector(".memo-panel .panel-empty")).toBeNull();
      expect(storageBytes()).toEqual({});
      await unmountAll();
    }
  });
});

describe("web storage before the start's answer", () => {
  it("holds nothing and takes no entry until the answer is in", async () => {
    let answer: (state: unknown) => void = () => undefined;
    host.answer("check_web_storage", () => new Promise((resolve) => (answer = resolve)));
    noteStorageAtStart(localStorage);
    const widget = await mount(<DesktopWidget />);
    await settle();
    await press(button(widget, "메모"));
    expect(widget.querySelector(".memo-panel .panel-empty")).toBeNull();
    await type(widget.querySelector("textarea")!, "너무 이른 메모");
    expect(button(widget, "메모 저장").disabled).toBe(true);
    expect(storageBytes()).toEqual({});

    await act(async () => answer({ state: "ok" }));
    await settle();
    expect(JSON.parse(localStorage.getItem(memoStorageKey)!)).toEqual([]);
    expect(JSON.parse(localStorage.getItem(todoStorageKey)!)).toEqual([]);
    expect(button(widget, "메모 저장").disabled).toBe(false);
  });
});

describe("one memo in the pad and its sticky note on a full disk", () => {
  const memo: Memo = {
    id: "memo-1",
    text: "처음",
    color: "yellow",
    pinned: true,
    createdAt: 1,
    updatedAt: 1,
  };

  it("stores the pad's later edit once the disk takes writes, never the note's older text", async () => {
    localStorage.setItem(memoStorageKey, JSON.stringify([memo]));
    let disk = "full";
    host.answer("check_web_storage", () => ({ state: disk }));
    const note = await mount(<StickyNoteView noteId="memo-1" />);
    const widget = await mount(<DesktopWidget />);
    await settle();

    await type(note.querySelector("textarea")!, "쪽지에서 고침");
    await storageChanged();
    await act(async () => vi.advanceTimersByTimeAsync(1_000));
    expect(note.querySelector(".sticky-save-status")!.textContent).toBe(fullText);

    await act(async () => vi.advanceTimersByTimeAsync(29_000));
    await press(button(widget, "메모"));
    await press(button(widget, "수정"));
    await type(
      widget.querySelector<HTMLTextAreaElement>('textarea[aria-label="메모 내용 수정"]')!,
      "패드에서 나중에 고침",
    );
    await press(button(widget, "저장"));
    await storageChanged();
    await settle();
    expect(widget.querySelector(".memo-panel .save-failure")?.textContent).toBe(fullText);
    // The later edit is what the note shows too, still unsaved.
    expect(note.querySelector("textarea")!.value).toBe("패드에서 나중에 고침");

    await act(async () => vi.advanceTimersByTimeAsync(40_000));
    disk = "ok";
    for (let step = 0; step < 6; step += 1) {
      await act(async () => vi.advanceTimersByTimeAsync(30_000));
      await storageChanged();
    }
    const [stored] = JSON.parse(localStorage.getItem(memoStorageKey)!) as Memo[];
    expect(stored?.text).toBe("패드에서 나중에 고침");
    expect(note.querySelector(".sticky-save-status")!.textContent).toBe("저장됨");
    expect(widget.querySelector(".memo-panel .save-failure")).toBeNull();
  });
});

describe("a write that storage itself refuses", () => {
  it.each([
    ["메모", "textarea", "메모 저장", memoStorageKey],
    ["할 일", ".todo-compose input", "추가", todoStorageKey],
  ])("in the %s panel is stored a minute after room was made", async (panel, field, add, key) => {
    const widget = await mount(<DesktopWidget />);
    await settle();
    await press(button(widget, panel));
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    await type(widget.querySelector<HTMLTextAreaElement>(field)!, "자리 나면 저장");
    await press(button(widget, add));
    await settle();
    expect(widget.querySelector(".save-failure")?.textContent).toBe(fullText);

    setItem.mockRestore();
    await act(async () => vi.advanceTimersByTimeAsync(60_000));
    expect(localStorage.getItem(key)).toContain("자리 나면 저장");
    expect(widget.querySelector(".save-failure")).toBeNull();
  });
});

describe("a sticky note whose check gives no usable answer", () => {
  it.each<[string, () => unknown]>([
    [
      "rejects",
      () => {
        throw "명령을 처리하다 멈췄어요.";
      },
    ],
    ["answers weird", () => ({ state: "weird" })],
    ["never answers", () => new Promise(() => undefined)],
  ])("when the check %s, never says 저장됨 and keeps the text", async (_, answer) => {
    localStorage.setItem(memoStorageKey, JSON.stringify([{ ...{ id: "memo-1", text: "처음" } }]));
    host.answer("check_web_storage", answer);
    const note = await mount(<StickyNoteView noteId="memo-1" />);
    await type(note.querySelector("textarea")!, "확인 못 한 글");
    const statuses = new Set<string>();
    for (let second = 0; second < 600; second += 5) {
      await act(async () => vi.advanceTimersByTimeAsync(5_000));
      statuses.add(note.querySelector(".sticky-save-status")!.textContent!);
    }
    expect(statuses).not.toContain("저장됨");
    expect(note.querySelector(".sticky-save-status")!.textContent).toBe(
      "저장 폴더에 쓸 수가 없어서 저장하지 못했어. 디스크를 한번 살펴봐 줘!",
    );
    expect(note.querySelector("textarea")!.value).toBe("확인 못 한 글");
  });
});
