import { describe, expect, it } from "vitest";
import { defaultSettings, isCompleteAccessCode, normalizeSettings, withSettings } from "./settings";

describe("normalizeSettings", () => {
  it.each([
    ["opacity 0.2", { opacity: 0.2 }, "opacity", 0.35],
    ["opacity 7", { opacity: 7 }, "opacity", 1],
    ["opacity as the text 0.5", { opacity: "0.5" }, "opacity", 0.5],
    ["opacity missing", {}, "opacity", 1],
    ["opacity 0.42 keeps its value without a step", { opacity: 0.42 }, "opacity", 0.42],
    ["volume null", { volume: null }, "volume", 0],
    ["volume true", { volume: true }, "volume", 1],
    ["volume false", { volume: false }, "volume", 0],
    ["volume missing", {}, "volume", 0.45],
    ["volume a non-numeric text", { volume: "loud" }, "volume", 0.45],
    ["volume -2", { volume: -2 }, "volume", 0],
    ["volume infinite text", { volume: "Infinity" }, "volume", 0.45],
    ["uiScale 1.1", { uiScale: 1.1 }, "uiScale", 1],
    ["uiScale 0.85", { uiScale: 0.85 }, "uiScale", 0.85],
    ["uiScale 1.15", { uiScale: 1.15 }, "uiScale", 1.15],
    ["uiScale as a text", { uiScale: "0.85" }, "uiScale", 1],
    ["a code with a letter", { messageAccessCode: "12a456" }, "messageAccessCode", ""],
    ["a code of four digits", { messageAccessCode: "1234" }, "messageAccessCode", "1234"],
    ["a code of seven digits", { messageAccessCode: "1234567" }, "messageAccessCode", ""],
    ["a code of full-width digits", { messageAccessCode: "１２３４５６" }, "messageAccessCode", ""],
    ["alwaysOnTop as a text", { alwaysOnTop: "false" }, "alwaysOnTop", true],
    ["reducedMotion true", { reducedMotion: true }, "reducedMotion", true],
  ])("%s", (_name, stored, key, expected) => {
    expect(normalizeSettings(stored)[key as keyof ReturnType<typeof defaultSettings>]).toEqual(
      expected,
    );
  });

  it.each([
    [
      { enabled: true, start: "7:30", end: "23:59" },
      { enabled: true, start: "22:00", end: "23:59" },
    ],
    [
      { enabled: "yes", start: "24:00", end: "08:60" },
      { enabled: false, start: "22:00", end: "08:00" },
    ],
    [
      { start: "", end: "00:00" },
      { enabled: false, start: "22:00", end: "00:00" },
    ],
    ["22:00-08:00", { enabled: false, start: "22:00", end: "08:00" }],
  ])("quiet hours %j", (quietHours, expected) => {
    expect(normalizeSettings({ quietHours }).quietHours).toEqual(expected);
  });

  it("keeps the nine categories in order, drops other keys and defaults missing ones to on", () => {
    const { notificationCategories } = normalizeSettings({
      notificationCategories: { live: false, extra: false, shop: "no" },
    });
    expect(notificationCategories).toEqual({
      live: false,
      reply: true,
      todo: true,
      schedule: true,
      video: true,
      game: true,
      pet: true,
      hunger: true,
      shop: true,
    });
    expect(Object.keys(notificationCategories)).toEqual([
      "live",
      "reply",
      "todo",
      "schedule",
      "video",
      "game",
      "pet",
      "hunger",
      "shop",
    ]);
  });

  it.each([[[]], [42], ["text"], [true]])("a stored %j gives the defaults", (stored) => {
    expect(normalizeSettings(stored)).toEqual(defaultSettings());
  });
});

describe("the record", () => {
  it("replaces nested objects whole and ignores keys given as undefined", () => {
    const next = withSettings(defaultSettings(), {
      quietHours: { enabled: true, start: "", end: "08:00" },
      volume: undefined,
    });
    expect(next.quietHours).toEqual({ enabled: true, start: "", end: "08:00" });
    expect(next.volume).toBe(0.45);
  });

  it.each([
    ["123456", true],
    ["12345", false],
    ["", false],
  ])("isCompleteAccessCode(%j) is %s", (code, expected) => {
    expect(isCompleteAccessCode(code)).toBe(expected);
  });
});
