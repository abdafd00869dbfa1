import { describe, expect, it, vi } from "vitest";
import { serverOrigin } from "../config/serverOrigin";
import {
  fallbackPartnerGame,
  isPartnerGameId,
  isRoomLookupDue,
  partnerGameFor,
  partnerGameIds,
  partnerGames,
  relayedGameId,
} from "./partnerGames";
import { joinGameUrl, normalizeRoomCode, retryRoomLookup, roomCodeFromLookup } from "./roomCodes";

const onlineGame = partnerGameIds.find((id) => id !== relayedGameId) ?? "";

describe("the partner-game list", () => {
  it("has six games, five overlay lookups and one relayed lookup", () => {
    expect(partnerGameIds).toHaveLength(6);
    const lookups = partnerGameIds.map((id) => partnerGames.get(id)?.roomLookupPath ?? "");
    expect(lookups.filter((path) => path.endsWith("?view=overlay"))).toHaveLength(5);
    expect(partnerGames.get(relayedGameId)?.roomLookupPath).toMatch(/[?&]path=[^&]*%2F/);
  });

  it.each([
    [onlineGame, true],
    ["unknown", false],
    ["constructor", false],
    ["__proto__", false],
    ["hasOwnProperty", false],
    [42, false],
  ])("isPartnerGameId(%j) is %s", (value, expected) => {
    expect(isPartnerGameId(value)).toBe(expected);
  });

  it.each(["toString", "constructor", "__proto__", "valueOf", "unknown"])(
    "gives the fallback row for the id %s",
    (id) => {
      expect(partnerGameFor(id)).toBe(fallbackPartnerGame);
    },
  );

  it("has a fallback row of its own", () => {
    expect(fallbackPartnerGame).toEqual({ title: "오릴룬", href: "/", roomLookupPath: "" });
  });
});

describe("isRoomLookupDue", () => {
  it.each([
    ["an online game", onlineGame, true, 10, 0, true],
    ["an offline game that is not relayed", onlineGame, false, 1_000_000, 0, false],
    ["the relayed game offline, 1 ms after a lookup at 0", relayedGameId, false, 1, 0, false],
    [
      "the relayed game offline at the first pass",
      relayedGameId,
      false,
      1_700_000_000_000,
      0,
      true,
    ],
    [
      "the relayed game 299,999 ms after its lookup",
      relayedGameId,
      false,
      1_299_999,
      1_000_000,
      false,
    ],
    [
      "the relayed game 300,000 ms after its lookup",
      relayedGameId,
      false,
      1_300_000,
      1_000_000,
      true,
    ],
  ])("%s", (_name, id, online, now, last, expected) => {
    expect(isRoomLookupDue(id, online, now, last)).toBe(expected);
  });
});

describe("room codes", () => {
  it.each([
    ["  ab12cd ", "AB12CD"],
    ["AB12C", null],
    ["AB12CDE", null],
    ["AB-2CD", null],
    [123456, null],
    [null, null],
  ])("normalizeRoomCode(%j)", (value, expected) => {
    expect(normalizeRoomCode(value)).toBe(expected);
  });

  it.each([
    [{ roomCode: "xy98zz" }, "XY98ZZ"],
    [{ room: { code: "QW12ER" } }, "QW12ER"],
    [{ roomCode: "bad", room: { code: "QW12ER" } }, "QW12ER"],
    [{ room: "QW12ER" }, null],
    [["QW12ER"], null],
    [null, null],
  ])("roomCodeFromLookup(%j)", (answer, expected) => {
    expect(roomCodeFromLookup(answer)).toBe(expected);
  });

  it("joinGameUrl sets the room of a valid code and leaves it out otherwise", () => {
    const href = partnerGames.get(onlineGame)?.href ?? "";
    expect(joinGameUrl(onlineGame, "ab12cd", "https://game.example")).toBe(
      `https://game.example${href}?room=AB12CD`,
    );
    expect(joinGameUrl(onlineGame, "nope")).toBe(`${serverOrigin}${href}`);
    expect(joinGameUrl("unknown", "AB12CD")).toBe(`${serverOrigin}/?room=AB12CD`);
    expect(joinGameUrl("unknown", null)).toBe(`${serverOrigin}/`);
  });
});

describe("retryRoomLookup", () => {
  it("tries four times with waits of 300, 600 and 1,200 ms by default", async () => {
    vi.useFakeTimers();
    try {
      const lookup = vi.fn(async () => null);
      const result = retryRoomLookup(onlineGame, lookup);
      await vi.advanceTimersByTimeAsync(0);
      expect(lookup).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(299);
      expect(lookup).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(lookup).toHaveBeenCalledTimes(2);
      await vi.advanceTimersByTimeAsync(600);
      expect(lookup).toHaveBeenCalledTimes(3);
      await vi.advanceTimersByTimeAsync(1_200);
      expect(lookup).toHaveBeenCalledTimes(4);
      await expect(result).resolves.toBeNull();
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    [10, 6, [300, 600, 1200, 2400, 4800]],
    [0, 1, []],
    [2.9, 2, [300]],
  ])("with %s attempts makes %s tries", async (attempts, tries, waits) => {
    const lookup = vi.fn(async () => null);
    const wait = vi.fn(async (_ms: number) => undefined);
    await expect(retryRoomLookup(onlineGame, lookup, attempts, wait)).resolves.toBeNull();
    expect(lookup).toHaveBeenCalledTimes(tries);
    expect(wait.mock.calls.map(([ms]) => ms)).toEqual(waits);
  });

  it("stops at the first code and treats a rejection as no code", async () => {
    const lookup = vi
      .fn<(id: string) => Promise<string | null>>()
      .mockRejectedValueOnce(new Error("down"))
      .mockResolvedValueOnce("AB12CD");
    const wait = vi.fn(async () => undefined);
    await expect(retryRoomLookup(onlineGame, lookup, 4, wait)).resolves.toBe("AB12CD");
    expect(lookup).toHaveBeenCalledTimes(2);
    expect(wait).toHaveBeenCalledTimes(1);
  });
});
