import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../testing/fakeHost";
import { cutText } from "./cutText";
import { readStoredJson, recoveryKeyFor, replaceStoredList } from "./storedJson";

const key = "pomizell-test:list:v1";

function storageWith(text: string | null): MemoryStorage {
  const storage = new MemoryStorage();
  if (text !== null) storage.setItem(key, text);
  return storage;
}

const unreachable = {
  getItem: () => {
    throw new Error("SecurityError");
  },
} as unknown as Storage;

describe("readStoredJson", () => {
  it.each([
    ["nothing stored", storageWith(null), { state: "absent" }],
    ["no storage", undefined, { state: "absent" }],
    ["a storage that throws", unreachable, { state: "absent" }],
    ["text that is not JSON", storageWith("[{"), { state: "unreadable", text: "[{" }],
    ["an empty text", storageWith(""), { state: "unreadable", text: "" }],
    ["a list", storageWith("[1]"), { state: "read", text: "[1]", value: [1] }],
    ["null", storageWith("null"), { state: "read", text: "null", value: null }],
  ])("%s", (_, storage, expected) => {
    expect(readStoredJson(key, storage)).toEqual(expected);
  });
});

describe("replaceStoredList", () => {
  const isList = (value: unknown) => Array.isArray(value);

  it.each([
    ["absent", null, null],
    ["a readable list", "[1,2]", null],
    ["unreadable text", "[{broken", "[{broken"],
    ["a value of another shape", '{"x":1}', '{"x":1}'],
  ])("over %s keeps %s under the recovery key", (_, stored, recovered) => {
    const storage = storageWith(stored);
    expect(replaceStoredList(key, [3], isList, storage)).toBe(true);
    expect(storage.getItem(key)).toBe("[3]");
    expect(storage.getItem(recoveryKeyFor(key))).toBe(recovered);
  });

  it("writes nothing when the recovery copy is refused", () => {
    const storage = storageWith("[{broken");
    storage.refuseWrites = true;
    expect(replaceStoredList(key, [3], isList, storage)).toBe(false);
    expect(storage.getItem(key)).toBe("[{broken");
  });

  it("names the recovery key after the store's key", () => {
    expect(recoveryKeyFor("pomizell-desktop:memos:v1")).toBe("pomizell-desktop:memos:v1:recovery");
  });
});

describe("cutText", () => {
  it.each([
    ["abc", 5, "abc"],
    ["abcdef", 3, "abc"],
    ["ab😀", 3, "ab"],
    ["ab😀", 4, "ab😀"],
    ["😀😀", 3, "😀"],
    ["abc", 0, ""],
  ])("%j cut to %i units is %j", (text, limit, expected) => {
    expect(cutText(text, limit)).toBe(expected);
  });
});

describe("writing a list again", () => {
  it("changes the text when storage holds it already, so the engine does not pass over it", () => {
    const storage = storageWith("[1]");
    const texts: string[] = [];
    for (const again of [false, true, true]) {
      expect(replaceStoredList(key, [1], Array.isArray, storage, again)).toBe(true);
      texts.push(storage.getItem(key)!);
    }
    expect(texts).toEqual(["[1]", "[1]\n", "[1]"]);
    expect(readStoredJson(key, storage)).toMatchObject({ state: "read", value: [1] });
  });
});
