import { describe, expect, it } from "vitest";
import { accessCodeFromInput, lastSyncLabel } from "./accessCodeInput";

describe("the access-code field", () => {
  it.each([
    ["12-34-56", "123456"],
    ["12 34 56 78", "123456"],
    ["1234567", "123456"],
    ["00 12", "0012"],
    ["abc", ""],
    ["１２３", ""],
  ])("keeps %j as %j", (entered, kept) => {
    expect(accessCodeFromInput(entered)).toBe(kept);
  });
});

describe("the last sync line", () => {
  it.each([
    [null, "아직 동기화 전"],
    [Number.NaN, "아직 동기화 전"],
    [9e15, "아직 동기화 전"],
  ])("%s reads %j", (value, text) => {
    expect(lastSyncLabel(value)).toBe(text);
  });

  it("shows a time of day with two-digit hour and minute", () => {
    expect(lastSyncLabel(new Date(2024, 4, 1, 21, 5).getTime())).toMatch(/09:05/);
  });
});
