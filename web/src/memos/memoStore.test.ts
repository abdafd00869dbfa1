import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { recoveryKeyFor } from "../storage/storedJson";
import { MemoryStorage } from "../testing/fakeHost";
import {
  createId,
  keepUnsavedMemos,
  loadMemos,
  memoCapacity,
  memoColors,
  memoStorageKey,
  mergeMemos,
  normalizeMemo,
  openMemoList,
  parseMemoList,
  saveMemos,
  updateStoredMemo,
  type Memo,
} from "./memoStore";

const now = 1_767_225_600_000;

function storageWith(text: string | null): MemoryStorage {
  const storage = new MemoryStorage();
  if (text !== null) storage.setItem(memoStorageKey, text);
  return storage;
}

function memo(id: string, updatedAt: number, text = id): Memo {
  return { id, text, color: "yellow", pinned: true, createdAt: 1, updatedAt };
}

function isMemo(value: Memo): boolean {
  return (
    Object.keys(value).join() === "id,text,color,pinned,createdAt,updatedAt" &&
    typeof value.id === "string" &&
    typeof value.text === "string" &&
    memoColors.includes(value.color) &&
    typeof value.pinned === "boolean" &&
    Number.isFinite(value.createdAt) &&
    Number.isFinite(value.updatedAt)
  );
}

describe("normalizeMemo", () => {
  it.each([
    [
      "a complete entry, its extra keys dropped",
      { id: "a", text: "t", color: "mint", pinned: false, createdAt: 5, updatedAt: 9, x: 1 },
      0,
      { id: "a", text: "t", color: "mint", pinned: false, createdAt: 5, updatedAt: 9 },
    ],
    [
      "no times at position 2",
      { id: "a", text: "t" },
      2,
      { id: "a", text: "t", color: "yellow", pinned: true, createdAt: now - 2, updatedAt: now - 2 },
    ],
    [
      "an unknown colour and a text for pinned",
      { id: "a", text: "t", color: "red", pinned: "no", createdAt: 5 },
      0,
      { id: "a", text: "t", color: "yellow", pinned: true, createdAt: 5, updatedAt: 5 },
    ],
    [
      "times that are not finite",
      { id: "a", text: "t", createdAt: "5", updatedAt: null },
      1,
      { id: "a", text: "t", color: "yellow", pinned: true, createdAt: now - 1, updatedAt: now - 1 },
    ],
    ["a number as text", { id: "a", text: 5 }, 0, null],
    ["no id", { text: "t" }, 0, null],
    ["a list", ["a", "t"], 0, null],
    ["null", null, 0, null],
  ])("%s", (_, entry, position, expected) => {
    expect(normalizeMemo(entry, position, now)).toEqual(expected);
  });
});

describe("loading and the list at start", () => {
  const bare = '[{"id":"a","text":"첫 메모"},{"id":"b","text":7},{"id":"c","text":"셋"}]';

  it.each([
    ["a bare list", bare, ["a", "c"]],
    ["an object with notes", `{"notes":${bare}}`, ["a", "c"]],
    ["an object without notes", '{"items":[]}', []],
    ["text that is not JSON", "[{", []],
    ["nothing", null, []],
  ])("%s loads %j", (_, stored, ids) => {
    expect(loadMemos(storageWith(stored), now).map((m) => m.id)).toEqual(ids);
  });

  it("writes a readable value back at once as the bare normalised list", () => {
    const storage = storageWith(`{"notes":${bare}}`);
    const list = openMemoList(storage, now);
    expect(JSON.parse(storage.getItem(memoStorageKey) ?? "")).toEqual(list);
    expect(list.map((m) => m.id)).toEqual(["a", "c"]);
  });

  it.each([
    ["text that is not JSON", '[{"id":"a","text":"잃으면 안 돼"'],
    ["a value of another shape", '"메모"'],
  ])(
    "leaves %s untouched at start and keeps it under the recovery key at the first save",
    (_, text) => {
      const storage = storageWith(text);
      expect(openMemoList(storage, now)).toEqual([]);
      expect(storage.getItem(memoStorageKey)).toBe(text);

      expect(saveMemos([memo("new", now)], storage)).toBe(true);
      expect(storage.getItem(recoveryKeyFor(memoStorageKey))).toBe(text);
      expect(loadMemos(storage).map((m) => m.id)).toEqual(["new"]);

      // Later saves find a readable value and leave the recovered text alone.
      saveMemos([], storage);
      expect(storage.getItem(recoveryKeyFor(memoStorageKey))).toBe(text);
    },
  );

  it("keeps the in-memory list when the storage refuses the write", () => {
    const storage = storageWith("[]");
    storage.refuseWrites = true;
    expect(saveMemos([memo("a", 1)], storage)).toBe(false);
    expect(storage.getItem(memoStorageKey)).toBe("[]");
  });

  it("never throws and gives only memos, whatever JSON is stored", () => {
    fc.assert(
      fc.property(fc.oneof(fc.json(), fc.string()), (text) => {
        const storage = storageWith(text);
        const loaded = loadMemos(storage, now);
        expect(loaded.every(isMemo)).toBe(true);
        openMemoList(storage, now);
        expect(loadMemos(storage, now)).toEqual(loaded);
      }),
    );
  });
});

describe("memoCapacity", () => {
  it.each([
    [35, "ok", 35, 5],
    [36, "near", 36, 4],
    [39, "near", 39, 1],
    [40, "full", 40, 0],
    [45, "full", 45, 0],
    [-3, "ok", 0, 40],
    [36.9, "near", 36, 4],
  ])("%d memos", (count, level, shownCount, remaining) => {
    expect(memoCapacity(count)).toEqual({ level, count: shownCount, limit: 40, remaining });
  });
});

describe("createId", () => {
  it("is the platform's UUID where there is one", () => {
    expect(createId("memo")).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/,
    );
  });

  it.each([
    ["a cryptographic source", (array: Uint32Array) => array.fill(4_294_967_295)],
    ["no random source", undefined],
  ])("without a UUID, with %s, is the prefix, the base-36 time and four words", (_, random) => {
    const id = createId("memo", { getRandomValues: random, now: () => now });
    expect(id).toMatch(/^memo-[0-9a-z]+(-[0-9a-z]+){4}$/);
    expect(id.split("-")[1]).toBe(now.toString(36));
    if (random) expect(id.split("-").slice(2)).toEqual(Array(4).fill((2 ** 32 - 1).toString(36)));
    expect(id.length).toBeLessThanOrEqual(64);
  });
});

describe("updateStoredMemo", () => {
  const stored = JSON.stringify([memo("a", 1, "처음"), memo("b", 1, "둘")]);

  it.each([
    ["a text of 1000 characters stays whole", "가".repeat(1000), "가".repeat(1000)],
    ["1001 characters are cut to 1000", "가".repeat(1001), "가".repeat(1000)],
    ["a cut never splits a character", "가".repeat(999) + "😀", "가".repeat(999)],
  ])("%s", (_, text, expected) => {
    const storage = storageWith(stored);
    expect(updateStoredMemo("b", { text }, storage, now).memo?.text).toBe(expected);
    expect(loadMemos(storage).map((m) => [m.id, m.text, m.updatedAt])).toEqual([
      ["a", "처음", 1],
      ["b", expected, now],
    ]);
  });

  it("changes colour and pin, ignores an unknown colour, and gives null for an unknown id", () => {
    const storage = storageWith(stored);
    expect(
      updateStoredMemo("a", { color: "pink", pinned: false }, storage, now).memo,
    ).toMatchObject({
      color: "pink",
      pinned: false,
      text: "처음",
    });
    const red = { color: "red" } as unknown as Partial<Memo>;
    expect(updateStoredMemo("a", red, storage, now).memo?.color).toBe("pink");
    expect(updateStoredMemo("zz", { text: "x" }, storage, now).memo).toBeNull();
    expect(loadMemos(storage).length).toBe(2);
  });

  it("keeps an unreadable stored value under the recovery key before it writes", () => {
    const storage = storageWith("{broken");
    expect(updateStoredMemo("a", { text: "x" }, storage, now).memo).toBeNull();
    expect(storage.getItem(recoveryKeyFor(memoStorageKey))).toBe("{broken");
  });
});

describe("parseMemoList", () => {
  it.each([
    ["text that is not JSON", "{", "JSON 파일을 읽을 수 없어요."],
    [
      "an object of another format",
      '{"format":"pomizell-todos","notes":[]}',
      "포미젤 메모 백업 파일이 아니에요.",
    ],
    ["a number", "3", "포미젤 메모 백업 파일이 아니에요."],
    [
      "a bad second entry",
      '[{"id":"a","text":""},{"id":"b","text":1}]',
      "2번째 메모 데이터가 올바르지 않아요.",
    ],
    [
      "a repeated id",
      '[{"id":"a","text":""},{"id":"a","text":"x"}]',
      "같은 메모 ID가 중복되어 있어요.",
    ],
  ])("refuses %s", (_, input, error) => {
    expect(parseMemoList(input, now)).toEqual({ ok: false, error });
  });

  it.each([
    ["a bare list", '[{"id":"a","text":"x"},{"id":"b","text":"y"}]'],
    [
      "a backup object",
      '{"format":"pomizell-memos","notes":[{"id":"a","text":"x"},{"id":"b","text":"y"}]}',
    ],
  ])("takes %s in the given order", (_, input) => {
    const result = parseMemoList(input, now);
    expect(result.ok && result.list.map((m) => m.id)).toEqual(["a", "b"]);
    expect(parseMemoList(JSON.parse(input), now)).toEqual(result);
  });

  it("never throws and gives only memos for arbitrary JSON", () => {
    fc.assert(
      fc.property(fc.jsonValue(), (value) => {
        const result = parseMemoList(value, now);
        if (result.ok) expect(result.list.every(isMemo)).toBe(true);
        else expect(typeof result.error).toBe("string");
      }),
    );
  });
});

describe("mergeMemos", () => {
  it.each([
    [
      "an equal updatedAt keeps the imported memo",
      [memo("a", 100, "old")],
      [memo("a", 100, "new")],
      ["a:new"],
    ],
    ["an older import loses", [memo("a", 200, "old")], [memo("a", 100, "new")], ["a:old"]],
    [
      "new ids join and all sort newest first, equals in index order",
      [memo("a", 5), memo("b", 9)],
      [memo("c", 5), memo("d", 20)],
      ["d:d", "b:b", "a:a", "c:c"],
    ],
  ])("%s", (_, current, imported, expected) => {
    expect(mergeMemos(current, imported).map((m) => `${m.id}:${m.text}`)).toEqual(expected);
  });

  it("leaves both given lists unchanged", () => {
    const current = [memo("a", 1)];
    const merged = mergeMemos(current, [memo("a", 2)]);
    merged[0]!.text = "changed";
    expect(current[0]!.text).toBe("a");
  });
});

describe("keepUnsavedMemos", () => {
  const stored = [memo("a", 1), memo("b", 1)];
  it.each([
    ["nothing unsaved takes the other window's list", stored, [memo("c", 2)], ["c"]],
    ["a memo added here goes in front", [memo("new", 3), ...stored], stored, ["new", "a", "b"]],
    [
      "an edit here wins over theirs",
      [memo("a", 3, "here"), memo("b", 1)],
      [memo("a", 2, "there")],
      ["a:here"],
    ],
    [
      "an edit here of a memo they deleted stays",
      [memo("a", 3, "here"), memo("b", 1)],
      [memo("b", 1)],
      ["a:here", "b"],
    ],
    [
      "a deletion here stays deleted",
      [memo("b", 1)],
      [memo("a", 2), memo("b", 2), memo("c", 2)],
      ["b", "c"],
    ],
  ])("%s", (_, shown, incoming, expected) => {
    const kept = keepUnsavedMemos(stored, shown, incoming);
    expect(kept.map((m) => (m.text === m.id ? m.id : `${m.id}:${m.text}`))).toEqual(expected);
  });
});
