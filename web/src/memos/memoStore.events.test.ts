// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { memoStorageKey, subscribeStoredMemos, type Memo } from "./memoStore";

describe("subscribeStoredMemos", () => {
  it("reloads the list when another window changes the memo key, until unsubscribed", () => {
    const heard: Memo[][] = [];
    const stop = subscribeStoredMemos((memos) => heard.push(memos), window.localStorage);
    window.localStorage.setItem(memoStorageKey, '[{"id":"a","text":"다른 창에서"}]');
    window.dispatchEvent(new StorageEvent("storage", { key: memoStorageKey }));
    window.dispatchEvent(new StorageEvent("storage", { key: "pomizell-desktop:todos:v1" }));
    stop();
    window.dispatchEvent(new StorageEvent("storage", { key: memoStorageKey }));
    expect(heard.map((list) => list.map((memo) => memo.text))).toEqual([["다른 창에서"]]);
    expect(window.localStorage.getItem(memoStorageKey)).toBe('[{"id":"a","text":"다른 창에서"}]');
  });
});
