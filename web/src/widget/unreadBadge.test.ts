import { describe, expect, it } from "vitest";
import { alertButtonLabel, unreadBadgeText } from "./unreadBadge";

describe("the unread badge", () => {
  it.each([
    [0, "알림 보관함", null],
    [7, "알림 보관함, 안 읽음 7개", "7"],
    [99, "알림 보관함, 안 읽음 99개", "99"],
    [120, "알림 보관함, 안 읽음 120개", "99"],
  ])("with %i unread alerts", (unread, label, badge) => {
    expect(alertButtonLabel(unread)).toBe(label);
    expect(unreadBadgeText(unread)).toBe(badge);
  });
});
