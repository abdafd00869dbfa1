import { describe, expect, it } from "vitest";
import { fallbackBgmCatalogue, readBgmCatalogue } from "./bgmCatalogue";
import { normalizeBgmPlayerState } from "./bgmPlayerState";
import { formatTrackTime, nextPlaybackMode, nextTrackIndex, playbackModeLabels } from "./playback";

describe("readBgmCatalogue", () => {
  const good = { id: "t1", name: "아침 산책", src: "/bgm/t1.wav", sortOrder: 1 };

  it("keeps the valid tracks in order and drops the rest one by one", () => {
    const catalogue = readBgmCatalogue({
      playbackMode: "sequential",
      revision: "r7",
      tracks: [
        good,
        { id: "", name: "빈 id", src: "/a.wav" },
        { id: "t2", name: 5, src: "/a.wav" },
        { id: "t3", name: "상대 주소", src: "bgm/t3.wav" },
        { id: "t4", name: "다른 스킴", src: "javascript:alert(1)" },
        { id: "t5", name: "절대 주소", src: "https://cdn.example/t5.mp3" },
        { id: "t1", name: "같은 id", src: "/again.wav" },
        null,
        "t6",
        { id: "t7", name: "순서 없음", src: "/t7.wav", sortOrder: "x" },
      ],
    });
    expect(catalogue).toEqual({
      playbackMode: "sequential",
      revision: "r7",
      tracks: [
        good,
        { id: "t5", name: "절대 주소", src: "https://cdn.example/t5.mp3", sortOrder: 6 },
        { id: "t7", name: "순서 없음", src: "/t7.wav", sortOrder: 10 },
      ],
    });
  });

  it.each([
    ["no answer", null],
    ["a list", [good]],
    ["no tracks", { playbackMode: "random" }],
    ["tracks not a list", { tracks: { 0: good } }],
    ["no valid track", { tracks: [{ id: "x" }] }],
  ])("%s keeps the built-in catalogue", (_, answer) => {
    expect(readBgmCatalogue(answer)).toBeNull();
  });
});

describe("normalizeBgmPlayerState", () => {
  it("applies the defaults to anything that is not an object", () => {
    expect(normalizeBgmPlayerState("nope", "random", 3)).toEqual({
      trackId: null,
      position: 0,
      volume: 1,
      mode: "random",
      favoriteOnly: false,
      favoriteTrackIds: [],
    });
  });

  it.each([
    [{ position: "95.5" }, { position: 95.5 }],
    [{ position: -1 }, { position: 0 }],
    [{ volume: 2 }, { volume: 1 }],
    [{ volume: "0.3" }, { volume: 0.3 }],
    [{ volume: "loud" }, { volume: 0.45 }],
    [{ mode: "shuffle" }, { mode: "sequential" }],
    [{ favoriteOnly: "true" }, { favoriteOnly: false }],
    [{ trackId: "" }, { trackId: null }],
  ])("normalises %j", (stored, expected) => {
    expect(normalizeBgmPlayerState(stored)).toMatchObject(expected);
  });

  it("keeps the first 500 distinct favourite texts", () => {
    const ids = Array.from({ length: 600 }, (_, i) => `t${i % 550}`);
    const stored = normalizeBgmPlayerState({ favoriteTrackIds: ["", 7, ...ids] });
    expect(stored.favoriteTrackIds).toHaveLength(500);
    expect(stored.favoriteTrackIds[0]).toBe("t0");
    expect(stored.favoriteTrackIds.at(-1)).toBe("t499");
  });
});

describe("playback rules", () => {
  it("cycles the modes 전체 → 한곡 → 랜덤 → 전체", () => {
    expect(nextPlaybackMode("sequential")).toBe("repeat-one");
    expect(nextPlaybackMode("repeat-one")).toBe("random");
    expect(nextPlaybackMode("random")).toBe("sequential");
    expect(nextPlaybackMode("other")).toBe("sequential");
    expect(Object.values(playbackModeLabels)).toEqual(["전체", "한곡", "랜덤"]);
  });

  it.each([
    ["sequential", 3, 4, 0],
    ["sequential", 1, 4, 2],
    ["sequential", -1, 4, 0],
    ["repeat-one", 2, 4, 2],
    ["random", 0, 1, 0],
    ["random", 2, 0, -1],
  ] as const)("%s from %i of %i tracks goes to %i", (mode, current, count, next) => {
    expect(nextTrackIndex(mode, current, count, () => 0.5)).toBe(next);
  });

  it("random never repeats the current track and reaches each other one", () => {
    const reached = new Set<number>();
    for (const r of [0, 0.2, 0.4, 0.6, 0.8, 1, 5, -3]) {
      const next = nextTrackIndex("random", 2, 4, () => r);
      expect(next).not.toBe(2);
      reached.add(next);
    }
    expect([...reached].sort()).toEqual([0, 1, 3]);
  });

  it.each([
    [65.9, "1:05"],
    [0, "0:00"],
    [600, "10:00"],
    [-1, "0:00"],
    [Number.NaN, "0:00"],
    ["12", "0:00"],
  ])("formatTrackTime(%s) is %s", (seconds, text) => {
    expect(formatTrackTime(seconds)).toBe(text);
  });

  it("the built-in catalogue is four tracks in random mode", () => {
    expect(fallbackBgmCatalogue.playbackMode).toBe("random");
    expect(fallbackBgmCatalogue.tracks.map((t) => t.name)).toEqual([
      "BGM 01",
      "BGM 02",
      "BGM 03",
      "BGM 04",
    ]);
  });
});
