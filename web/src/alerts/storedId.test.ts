import { describe, expect, it } from "vitest";
import { cutStoredId, isSameId, storedId } from "./storedId";

const hostAlphabet = /^[0-9A-Za-z\-._:]{1,240}$/;
const shared = "room-pomi-dash-" + "2026-06-10T03:00:00.000Z".repeat(10);

describe("storedId", () => {
  it.each([1, 239, 240])("keeps an id of %i units as it is", (length) => {
    const id = "a".repeat(length);
    expect(storedId(id)).toBe(id);
  });

  it.each([241, 300, 10_000])(
    "stores an id of %i units within 240 units of the host's alphabet",
    (length) => {
      const id = "a".repeat(length);
      expect(storedId(id)).toMatch(hostAlphabet);
      expect(storedId(id).startsWith("a".repeat(200))).toBe(true);
      expect(storedId(storedId(id))).toBe(storedId(id));
    },
  );

  it("keeps two ids apart that share their first 240 units", () => {
    const first = (shared + "-1").padEnd(300, "x");
    const second = (shared + "-2").padEnd(300, "x");
    expect(first.slice(0, 240)).toBe(second.slice(0, 240));
    expect(storedId(first)).not.toBe(storedId(second));
    expect(storedId(first + "y")).not.toBe(storedId(first));
  });

  it("never cuts a character in two", () => {
    const id = "a".repeat(222) + "😀".repeat(40);
    expect(storedId(id).slice(0, 223)).toBe("a".repeat(222) + ".");
  });

  it.each<[string, string | undefined, string, boolean]>([
    ["the same short id", "v1", "v1", true],
    ["another short id", "v1", "v2", false],
    ["a long id remembered whole", "p".repeat(300), "p".repeat(300), true],
    ["a long id remembered in its stored form", storedId("p".repeat(300)), "p".repeat(300), true],
    ["another long id sharing 240 units", storedId("p".repeat(300)), "p".repeat(301), false],
    ["nothing remembered", undefined, "v1", false],
  ])("isSameId: %s", (_, remembered, id, same) => {
    expect(isSameId(remembered, id)).toBe(same);
  });

  it("knows the cut form earlier versions stored", () => {
    expect(cutStoredId("p".repeat(300))).toBe("p".repeat(240));
    expect(cutStoredId("short")).toBe("short");
  });
});
