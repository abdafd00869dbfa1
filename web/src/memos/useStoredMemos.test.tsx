// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoStorageKey, type Memo } from "./memoStore";
import { useStoredMemos } from "./useStoredMemos";

function memo(id: string, text = id, updatedAt = 1): Memo {
  return { id, text, color: "yellow", pinned: true, createdAt: 1, updatedAt };
}

let diskFull = false;

/** Another window's write: it lands (a smaller value may fit) and this window hears of it. */
function otherWindowStores(list: Memo[]) {
  const wasFull = diskFull;
  diskFull = false;
  localStorage.setItem(memoStorageKey, JSON.stringify(list));
  diskFull = wasFull;
  act(() => {
    window.dispatchEvent(new StorageEvent("storage", { key: memoStorageKey }));
  });
}

function storedIds(): string[] {
  const stored = JSON.parse(localStorage.getItem(memoStorageKey) ?? "[]") as Memo[];
  return stored.map((item) => item.id);
}

describe("useStoredMemos while a write does not land", () => {
  beforeEach(() => {
    localStorage.clear();
    localStorage.setItem(memoStorageKey, JSON.stringify([memo("kept")]));
    const write = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (
      this: Storage,
      key: string,
      value: string,
    ) {
      if (diskFull) throw new DOMException("가득 참", "QuotaExceededError");
      write.call(this, key, value);
    });
  });
  afterEach(() => {
    diskFull = false;
    vi.restoreAllMocks();
  });

  it("keeps the unsaved memo and its failure through other windows' writes until it is stored", () => {
    const { result } = renderHook(() => useStoredMemos());
    diskFull = true;
    act(() => {
      result.current.update((list) => [memo("unsaved", "못 저장한 메모"), ...list]);
    });
    expect(result.current.saveFailed).toBe(true);

    otherWindowStores([memo("kept", "스티커에서 고침", 2), memo("sticky-new")]);
    expect(result.current.memos.map((item) => [item.id, item.text])).toEqual([
      ["unsaved", "못 저장한 메모"],
      ["kept", "스티커에서 고침"],
      ["sticky-new", "sticky-new"],
    ]);
    expect(result.current.saveFailed).toBe(true);

    diskFull = false;
    act(() => {
      result.current.update((list) => [...list]);
    });
    expect(result.current.saveFailed).toBe(false);
    expect(storedIds()).toEqual(["unsaved", "kept", "sticky-new"]);
  });

  it("keeps an unsaved deletion and edit, and drops the failure once nothing is pending", () => {
    localStorage.setItem(memoStorageKey, JSON.stringify([memo("edited"), memo("deleted")]));
    const { result } = renderHook(() => useStoredMemos());
    diskFull = true;
    act(() => {
      result.current.update([memo("edited", "여기서 고침", 5)]);
    });
    otherWindowStores([memo("edited", "저기서 고침", 3), memo("deleted", "deleted", 3)]);
    expect(result.current.memos.map((item) => [item.id, item.text])).toEqual([
      ["edited", "여기서 고침"],
    ]);
    expect(result.current.saveFailed).toBe(true);

    // The user takes the change back: what is shown is what storage holds, though the write fails.
    act(() => {
      result.current.update([memo("edited", "저기서 고침", 3), memo("deleted", "deleted", 3)]);
    });
    expect(result.current.saveFailed).toBe(false);
  });

  it("drops the failure when another window stores what this one could not", () => {
    const { result } = renderHook(() => useStoredMemos());
    diskFull = true;
    act(() => {
      result.current.update((list) => [memo("unsaved"), ...list]);
    });
    otherWindowStores([memo("unsaved"), memo("kept")]);
    expect(result.current.saveFailed).toBe(false);
    expect(result.current.memos.map((item) => item.id)).toEqual(["unsaved", "kept"]);
  });
});
