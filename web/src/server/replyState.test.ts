import { describe, expect, it } from "vitest";
import {
  invalidMailboxText,
  invalidReplyEventText,
  parseReplyState,
  readTimestamp,
} from "./replyState";

const now = 1_700_000_000_000;

describe("readTimestamp", () => {
  it.each([
    [0, 0],
    [12.5, 12.5],
    [-1, null],
    [Number.NaN, null],
    [Number.POSITIVE_INFINITY, null],
    ["5", null],
    [null, null],
  ])("%s gives %s", (value, expected) => {
    expect(readTimestamp(value)).toBe(expected);
  });
});

describe("parseReplyState", () => {
  it.each([
    [
      "waiting with its expiry",
      { state: "waiting", expiresAt: 55 },
      { state: "waiting", expiresAt: 55 },
    ],
    [
      "waiting with expiry 0 keeps 0",
      { state: "waiting", expiresAt: 0 },
      { state: "waiting", expiresAt: 0 },
    ],
    ["waiting without expiry", { state: "waiting" }, { state: "waiting", expiresAt: now }],
    [
      "a reply with a padded id",
      { state: "reply", id: "  evt-1  ", arrivedAt: 10, reply: "안녕" },
      { state: "reply", eventId: "evt-1", arrivedAt: 10, reply: "안녕" },
    ],
    [
      "a reply whose text is missing",
      { state: "reply", id: "evt-2", arrivedAt: 10 },
      { state: "reply", eventId: "evt-2", arrivedAt: 10, reply: "" },
    ],
    [
      "a reaction with a blank id and a stamp",
      { state: "reaction", id: "   ", arrivedAt: 1234, stamp: { kind: "heart" } },
      { state: "reaction", eventId: "legacy-1234", arrivedAt: 1234, stamp: { kind: "heart" } },
    ],
    [
      "a reaction whose stamp is null",
      { state: "reaction", arrivedAt: 7, stamp: null },
      { state: "reaction", eventId: "legacy-7", arrivedAt: 7 },
    ],
    [
      "a mailbox: the newest event, equal times keep the earlier entry",
      {
        state: "mailbox",
        messages: [
          { state: "reply", id: "old", arrivedAt: 5 },
          { state: "reply", id: "first", arrivedAt: 9 },
          { state: "waiting", expiresAt: 99 },
          "noise",
          { state: "reply", id: "second", arrivedAt: 9 },
        ],
      },
      { state: "reply", eventId: "first", arrivedAt: 9, reply: "" },
    ],
    [
      "a mailbox of waiting entries: the latest expiry",
      {
        state: "mailbox",
        messages: [{ state: "waiting", expiresAt: 30 }, { expiresAt: -4 }, { expiresAt: 80 }],
      },
      { state: "waiting", expiresAt: 80 },
    ],
    [
      "a mailbox of waiting entries without expiry",
      { state: "mailbox", messages: [{ state: "waiting" }, { state: "waiting" }] },
      { state: "waiting", expiresAt: now },
    ],
    ["an empty mailbox", { state: "mailbox", messages: [] }, { state: "waiting", expiresAt: now }],
  ])("%s", (_name, answer, expected) => {
    expect(parseReplyState(answer, now)).toEqual(expected);
  });

  it("cuts a long event id to 200 code units", () => {
    const state = parseReplyState({ state: "reply", id: "x".repeat(250), arrivedAt: 1 }, now);
    expect(state.state === "reply" && state.eventId.length).toBe(200);
  });

  it.each([
    ["null", null, invalidMailboxText],
    ["a text", "reply", invalidMailboxText],
    ["an unknown state", { state: "sent" }, invalidMailboxText],
    ["a mailbox without messages", { state: "mailbox" }, invalidMailboxText],
    ["a reply without arrival", { state: "reply", id: "a" }, invalidReplyEventText],
    ["a reply with a text arrival", { state: "reply", arrivedAt: "10" }, invalidReplyEventText],
    [
      "a mailbox with one reaction arriving before the epoch",
      {
        state: "mailbox",
        messages: [
          { state: "reply", arrivedAt: 5 },
          { state: "reaction", arrivedAt: -1 },
        ],
      },
      invalidReplyEventText,
    ],
  ])("%s fails", (_name, answer, text) => {
    expect(() => parseReplyState(answer, now)).toThrow(text);
  });
});
