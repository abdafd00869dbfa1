import { describe, expect, it } from "vitest";
import { defaultSettings } from "./settings";
import { clockTextToMinutes, isQuietTime, notificationAllowed } from "./quietHours";

function at(hours: number, minutes: number, seconds = 0): Date {
  return new Date(2024, 4, 17, hours, minutes, seconds);
}

describe("clockTextToMinutes", () => {
  it.each([
    ["00:00", 0],
    ["08:30", 510],
    ["23:59", 1439],
  ])("%s is %s", (text, minutes) => {
    expect(clockTextToMinutes(text)).toBe(minutes);
  });

  it("gives no number for an empty text", () => {
    expect(clockTextToMinutes("")).toBeNaN();
  });
});

describe("isQuietTime", () => {
  it.each([
    ["22:00", "08:00", at(22, 0), true],
    ["22:00", "08:00", at(7, 59), true],
    ["22:00", "08:00", at(8, 0), false],
    ["22:00", "08:00", at(21, 59), false],
    ["22:00", "08:00", at(21, 59, 59), false],
    ["22:00", "08:00", at(0, 0), true],
    ["08:00", "22:00", at(8, 0), true],
    ["08:00", "22:00", at(21, 59), true],
    ["08:00", "22:00", at(22, 0), false],
    ["08:00", "22:00", at(7, 59), false],
    ["08:00", "22:00", at(22, 0, 59), false],
    ["13:00", "13:00", at(3, 14), true],
    ["", "08:00", at(0, 0), true],
    ["", "08:00", at(7, 59), true],
    ["", "08:00", at(8, 0), false],
    ["22:00", "", at(22, 0), true],
    ["22:00", "", at(23, 59), true],
    ["22:00", "", at(0, 0), false],
    ["", "", at(0, 0), false],
    ["", "", at(12, 0), false],
  ])("%s to %s at %s: %s", (start, end, now, quiet) => {
    expect(isQuietTime({ enabled: true, start, end }, now)).toBe(quiet);
  });

  it("counts 22:00:59 as 22:00", () => {
    expect(isQuietTime({ enabled: true, start: "08:00", end: "22:00" }, at(22, 0, 59))).toBe(false);
    expect(isQuietTime({ enabled: true, start: "22:00", end: "22:01" }, at(22, 0, 59))).toBe(true);
  });

  it("is never quiet while switched off", () => {
    expect(isQuietTime({ enabled: false, start: "13:00", end: "13:00" }, at(13, 0))).toBe(false);
  });
});

describe("notificationAllowed", () => {
  const quiet = { enabled: true, start: "22:00", end: "08:00" };

  it.each([
    ["everything on, outside quiet hours", {}, at(12, 0), true],
    ["inside quiet hours", { quietHours: quiet }, at(23, 0), false],
    ["the master switch off", { notifications: false }, at(12, 0), false],
    [
      "the category off",
      { notificationCategories: { ...defaultSettings().notificationCategories, game: false } },
      at(12, 0),
      false,
    ],
  ])("%s", (_name, overrides, now, expected) => {
    expect(notificationAllowed({ ...defaultSettings(), ...overrides }, "game", now)).toBe(expected);
  });
});
