import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../testing/fakeHost";
import {
  applyRuntimePatch,
  createRuntimeMemoryCell,
  loadRuntimeMemory,
  normalizeRuntimeMemory,
  runtimeMemoryStorageKey,
  type RuntimeMemory,
} from "./runtimeMemory";

function storageWith(text: string | null): MemoryStorage {
  const storage = new MemoryStorage();
  if (text !== null) storage.setItem(runtimeMemoryStorageKey, text);
  return storage;
}

/** Whether every key present has the type the rules expect. */
function isWellTyped(memory: RuntimeMemory): boolean {
  const texts = (list: unknown) => Array.isArray(list) && list.every((x) => typeof x === "string");
  const checks: Record<string, (value: unknown) => boolean> = {
    seenShopUpdateIds: texts,
    hungerWarningActive: (v) => typeof v === "boolean",
    onAirRooms: (v) => Object.values(v as object).every((n) => Number.isFinite(n)),
    onAirSeenRoomCodes: (v) => Object.values(v as object).every((l) => texts(l) && l.length <= 24),
    lastReplyArrivedAt: (v) => Number.isFinite(v),
  };
  return Object.entries(memory).every(([key, value]) =>
    checks[key] ? checks[key](value) : typeof value === "string",
  );
}

describe("loading the runtime memory", () => {
  it.each([
    ["nothing stored", null, {}],
    ["text that is not JSON", "{", {}],
    ["a list", "[1]", {}],
    ["a number", "5", {}],
    [
      "well-typed keys, unknown keys dropped",
      '{"lastReplyEventId":"e1","lastReplyArrivedAt":5,"hungerWarningActive":true,"other":1}',
      { lastReplyEventId: "e1", lastReplyArrivedAt: 5, hungerWarningActive: true },
    ],
    [
      "keys of the wrong type dropped one by one",
      '{"lastReplyEventId":7,"lastAnnouncementId":"a","onAirRooms":[1],"hungerWarningActive":"yes","lastReplyArrivedAt":"5"}',
      { lastAnnouncementId: "a" },
    ],
    [
      "bad entries inside lists and maps dropped",
      '{"seenShopUpdateIds":["hat:1",2,null],"onAirRooms":{"a":2,"b":"3","c":null},"onAirSeenRoomCodes":{"a":["ABC123",5],"b":"ABC123"}}',
      { seenShopUpdateIds: ["hat:1"], onAirRooms: { a: 2 }, onAirSeenRoomCodes: { a: ["ABC123"] } },
    ],
    [
      "a seen list longer than 24 keeps its last 24",
      JSON.stringify({ onAirSeenRoomCodes: { a: Array.from({ length: 30 }, (_, i) => `C${i}`) } }),
      { onAirSeenRoomCodes: { a: Array.from({ length: 24 }, (_, i) => `C${i + 6}`) } },
    ],
  ])("%s", (_, text, expected) => {
    expect(loadRuntimeMemory(storageWith(text))).toEqual(expected);
  });

  it("keeps a game named __proto__ as a plain entry", () => {
    const memory = loadRuntimeMemory(
      storageWith('{"onAirSeenRoomCodes":{"__proto__":["ABC123"]}}'),
    );
    expect(Object.getPrototypeOf(memory.onAirSeenRoomCodes)).toBe(Object.prototype);
    expect(Object.keys(memory.onAirSeenRoomCodes ?? {})).toEqual(["__proto__"]);
  });

  it("never throws and keeps only well-typed keys, whatever JSON is stored", () => {
    const memoryLike = fc.record(
      {
        seenShopUpdateIds: fc.jsonValue(),
        onAirRooms: fc.oneof(fc.dictionary(fc.string(), fc.jsonValue()), fc.jsonValue()),
        onAirSeenRoomCodes: fc.oneof(fc.dictionary(fc.string(), fc.jsonValue()), fc.jsonValue()),
        lastReplyArrivedAt: fc.jsonValue(),
        hungerWarningActive: fc.jsonValue(),
        lastYoutubeVideoId: fc.jsonValue(),
      },
      { requiredKeys: [] },
    );
    fc.assert(
      fc.property(
        fc.oneof(
          fc.json(),
          memoryLike.map((v) => JSON.stringify(v)),
        ),
        (text) => {
          const memory = loadRuntimeMemory(storageWith(text));
          expect(isWellTyped(memory)).toBe(true);
          expect(normalizeRuntimeMemory(memory)).toEqual(memory);
        },
      ),
    );
  });
});

describe("updating the runtime memory", () => {
  it("replaces the patch's keys and removes keys given as absent", () => {
    const memory = { lastAnnouncementId: "a", lastReplyEventId: "r" };
    expect(
      applyRuntimePatch(memory, { lastAnnouncementId: undefined, lastYoutubeVideoId: "v" }),
    ).toEqual({
      lastReplyEventId: "r",
      lastYoutubeVideoId: "v",
    });
    expect(memory).toEqual({ lastAnnouncementId: "a", lastReplyEventId: "r" });
  });

  it("writes the whole object at every patch", () => {
    const storage = storageWith('{"lastReplyEventId":"r"}');
    const cell = createRuntimeMemoryCell(storage);
    cell.update({ lastAnnouncementId: "a" });
    expect(JSON.parse(storage.getItem(runtimeMemoryStorageKey) ?? "")).toEqual({
      lastReplyEventId: "r",
      lastAnnouncementId: "a",
    });
    cell.update({ lastReplyEventId: undefined });
    expect(storage.getItem(runtimeMemoryStorageKey)).toBe('{"lastAnnouncementId":"a"}');
  });
});
