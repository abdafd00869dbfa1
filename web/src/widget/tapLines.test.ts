import { describe, expect, it } from "vitest";
import { defaultSpeechLines, pickTapLine, speechLinesFrom, tapLinePool } from "./tapLines";

describe("the lines of a tap", () => {
  it.each<[string, string[], string[], string | null, string[]]>([
    ["speech then moment lines", ["a", "b"], ["c"], null, ["a", "b", "c"]],
    ["each line once, first kept", ["a", "b"], ["b", "a", "c"], null, ["a", "b", "c"]],
    ["without the last tap's line", ["a", "b"], ["c"], "b", ["a", "c"]],
    ["a single line may repeat", ["a"], ["a"], "a", ["a"]],
    ["nothing at all", [], [], "a", []],
  ])("%s", (_name, speech, moment, last, pool) => {
    expect(tapLinePool(speech, moment, last)).toEqual(pool);
  });

  it("picks uniformly and falls back to the last default line", () => {
    const pool = ["a", "b", "c", "d"];
    expect([0, 0.25, 0.5, 0.999].map((r) => pickTapLine(pool, () => r))).toEqual(pool);
    expect(pickTapLine([], () => 0.5)).toBe("오늘은 뭘 할까?");
  });

  it("adds the dialogue's speech entries after the defaults, each once", () => {
    const answer = {
      entries: [
        { kind: "speech", content: "안녕!" },
        { kind: "idle", content: "무시" },
        { kind: "speech", content: defaultSpeechLines[0] },
        { kind: "speech", content: 7 },
        null,
      ],
    };
    expect(speechLinesFrom(answer)).toEqual([...defaultSpeechLines, "안녕!"]);
    expect(speechLinesFrom(null)).toEqual([...defaultSpeechLines]);
  });
});
