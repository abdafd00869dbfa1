import { afterEach, describe, expect, it, vi } from "vitest";
import type { AvatarLayer } from "./catalogue";
import { loadLayer, loadLayers, loadPicture, preloadImages, whenIdle } from "./imageLoader";

/** A loader that fails the addresses given and records the order of the requests. */
function fakeLoader(failing: string[] = []) {
  const asked: string[] = [];
  const loader = vi.fn(async (address: string) => {
    asked.push(address);
    await Promise.resolve();
    if (failing.includes(address)) throw new Error(`failed ${address}`);
  });
  return { loader, asked };
}

const layer = (slot: AvatarLayer["slot"], src: string, fallbackSrc?: string): AvatarLayer =>
  fallbackSrc === undefined ? { slot, src } : { slot, src, fallbackSrc };

describe("loadLayer", () => {
  it.each([
    ["a layer that loads", layer("outfitBody", "a", "b"), [], layer("outfitBody", "a", "b")],
    [
      "a failed layer with a working fallback",
      layer("outfitBody", "a", "b"),
      ["a"],
      { slot: "outfitBody", src: "b" },
    ],
    ["an optional layer that fails twice", layer("hairFront", "a", "b"), ["a", "b"], null],
    ["an optional layer without fallback", layer("blush", "a"), ["a"], null],
  ])("gives %s", async (_name, input, failing, expected) => {
    const { loader } = fakeLoader(failing);
    expect(await loadLayer(input, loader)).toEqual(expected);
  });

  it("passes the first error on for an essential layer", async () => {
    const { loader } = fakeLoader(["a", "b"]);
    await expect(loadLayer(layer("baseSkin", "a", "b"), loader)).rejects.toThrow("failed a");
  });
});

describe("loadLayers and loadPicture", () => {
  const picture = [
    layer("hairBack", "hb"),
    layer("baseSkin", "skin"),
    layer("eyes", "eyes"),
    layer("blush", "blush"),
    layer("hairFront", "hf"),
    layer("outfitBody", "body"),
  ];

  it("asks for hair and eyes first and keeps the order, leaving failed optional layers out", async () => {
    const { loader, asked } = fakeLoader(["hf"]);
    const loaded = await loadLayers(picture, loader);
    expect(asked).toEqual(["hb", "eyes", "hf", "skin", "blush", "body"]);
    expect(loaded.map((entry) => entry.src)).toEqual(["hb", "skin", "eyes", "blush", "body"]);
  });

  it("fails the whole when an essential layer fails, and ignores failing extras", async () => {
    await expect(loadLayers(picture, fakeLoader(["body"]).loader)).rejects.toThrow("failed body");
    const { loader, asked } = fakeLoader(["blink"]);
    expect(await loadPicture(picture, ["blink", "blink", "mouth"], loader)).toHaveLength(6);
    expect(asked.slice(6)).toEqual(["blink", "mouth"]);
  });
});

describe("preloadImages", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("loads immediate, then next, then the idle list two at a time; cancelling stops it", async () => {
    vi.useFakeTimers();
    const { loader, asked } = fakeLoader(["i2"]);
    const cancel = preloadImages(
      { immediate: ["i1", "i2", "", "i1"], next: ["n1"], idle: ["d1", "d2", "d3", "d4", "d5"] },
      loader,
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(asked).toEqual(["i1", "i2", "n1"]);
    await vi.advanceTimersByTimeAsync(250);
    expect(asked.slice(3)).toEqual(["d1", "d2"]);
    await vi.advanceTimersByTimeAsync(250);
    expect(asked.slice(5)).toEqual(["d3", "d4"]);
    cancel();
    await vi.advanceTimersByTimeAsync(1000);
    expect(asked).toHaveLength(7);
  });

  it("waits for the browser's idle time, at most 2 s", () => {
    const requestIdleCallback = vi.fn(() => 7);
    const cancelIdleCallback = vi.fn();
    vi.stubGlobal("requestIdleCallback", requestIdleCallback);
    vi.stubGlobal("cancelIdleCallback", cancelIdleCallback);
    const task = () => undefined;
    const cancel = whenIdle(task);
    expect(requestIdleCallback).toHaveBeenCalledWith(task, { timeout: 2000 });
    cancel();
    expect(cancelIdleCallback).toHaveBeenCalledWith(7);
    vi.unstubAllGlobals();
  });
});
