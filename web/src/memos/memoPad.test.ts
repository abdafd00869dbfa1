import { describe, expect, it } from "vitest";
import { removeEntries, restoreEntries } from "../panels/listUndo";
import { editedMemo, memoCountLabel, memoPreview, newMemo, searchMemos } from "./memoPad";
import type { Memo } from "./memoStore";

const memo = (id: string, text = id): Memo => ({
  id,
  text,
  color: "yellow",
  pinned: true,
  createdAt: 1,
  updatedAt: 1,
});

describe("card previews", () => {
  const wide = "😀";
  it.each([
    ["120 code points", "가".repeat(120), false, "가".repeat(120), false],
    ["121 code points", "가".repeat(121), false, `${"가".repeat(120)}…`, true],
    ["121 code points, expanded", "가".repeat(121), true, "가".repeat(121), true],
    [
      "a wide character at the cut",
      `${"a".repeat(119)}${wide}b`,
      false,
      `${"a".repeat(119)}${wide}…`,
      true,
    ],
    ["120 wide characters", wide.repeat(120), false, wide.repeat(120), false],
  ])("%s", (_name, text, expanded, shown, long) => {
    expect(memoPreview(text, expanded)).toEqual({ shown, long });
  });
});

describe("search", () => {
  const list = [memo("a", "Shopping LIST"), memo("b", "할 일 목록"), memo("c", "list of songs")];
  it.each([
    ["", ["a", "b", "c"]],
    ["  LIST ", ["a", "c"]],
    ["목록", ["b"]],
    ["없음", []],
  ])("%j shows %j", (query, ids) => {
    expect(searchMemos(list, query).map((entry) => entry.id)).toEqual(ids);
  });
});

describe("add and edit", () => {
  it("trims and cuts at 1000 units without splitting a character", () => {
    const text = ` ${"a".repeat(999)}😀 `;
    expect(newMemo(text, "mint", "memo-1", 5)).toEqual({
      id: "memo-1",
      text: "a".repeat(999),
      color: "mint",
      pinned: true,
      createdAt: 5,
      updatedAt: 5,
    });
    const edited = editedMemo({ ...memo("x"), pinned: false, createdAt: 2 }, " 새 글 ", "pink", 9);
    expect(edited).toEqual({
      ...memo("x"),
      text: "새 글",
      color: "pink",
      pinned: false,
      createdAt: 2,
      updatedAt: 9,
    });
  });

  it.each([
    [7, "07"],
    [0, "00"],
    [40, "40"],
    [120, "120"],
  ])("%i memos show as %s", (count, label) => {
    expect(memoCountLabel(count)).toBe(label);
  });
});

describe("deleting and putting back", () => {
  const list = ["a", "b", "c", "d", "e"].map((id) => memo(id));

  it("puts entries back at their indexes in ascending order", () => {
    const { list: left, removed } = removeEntries(list, (entry) =>
      ["b", "d", "e"].includes(entry.id),
    );
    expect(left.map((entry) => entry.id)).toEqual(["a", "c"]);
    expect(restoreEntries(left, removed).map((entry) => entry.id)).toEqual([
      "a",
      "b",
      "c",
      "d",
      "e",
    ]);
  });

  it("puts an entry at the end when the list got shorter, and skips one that is back", () => {
    const removed = [
      { item: memo("z"), index: 9 },
      { item: memo("a"), index: 0 },
    ];
    expect(restoreEntries(list.slice(0, 2), removed).map((entry) => entry.id)).toEqual([
      "a",
      "b",
      "z",
    ]);
  });
});
