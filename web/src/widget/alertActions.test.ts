import { describe, expect, it, vi } from "vitest";
import type { Alert, AlertAction } from "../alerts/alert";
import { serverOrigin } from "../config/serverOrigin";
import { partnerGameIds, partnerGameFor } from "../server/partnerGames";
import {
  oldestUnreadReply,
  openReplyWith,
  performAlertAction,
  roomWaitBubble,
  type AlertActionDoors,
} from "./alertActions";

const gameId = partnerGameIds[0] ?? "";

function alertWith(action: AlertAction | undefined, kind: Alert["kind"] = "other"): Alert {
  return { id: "a-1", kind, title: "제목", body: "", createdAt: 1, readAt: null, action };
}

function doors(overrides: Partial<AlertActionDoors> = {}) {
  const calls: string[] = [];
  const given: AlertActionDoors = {
    openLink: vi.fn(async (url: string) => void calls.push(`link ${url}`)),
    lookupRoom: vi.fn(async () => null),
    wait: vi.fn(async (ms: number) => void calls.push(`wait ${ms}`)),
    openReply: vi.fn(async () => true),
    completeTodo: vi.fn(
      (taskId: string, dueAt: number) => void calls.push(`todo ${taskId} ${dueAt}`),
    ),
    ...overrides,
  };
  return { doors: given, calls };
}

const joinUrl = (code: string) => {
  const url = new URL(partnerGameFor(gameId).href, serverOrigin);
  url.searchParams.set("room", code);
  return url.toString();
};

describe("carrying out an alert's action", () => {
  it.each<[string, AlertAction | undefined, string, string[]]>([
    [
      "a link",
      { type: "open-url", url: "https://video.example/v" },
      "done",
      ["link https://video.example/v"],
    ],
    [
      "a room with its code",
      { type: "join-game", gameId, roomCode: "ABC123" },
      "done",
      [`link ${joinUrl("ABC123")}`],
    ],
    [
      "a to-do with its due time",
      { type: "complete-todo", taskId: "t1", dueAt: 5 },
      "done",
      ["todo t1 5"],
    ],
    ["a to-do without a due time", { type: "complete-todo", taskId: "t1" }, "done", []],
    ["no action", undefined, "done", []],
  ])("%s", async (_name, action, outcome, calls) => {
    const given = doors();
    await expect(performAlertAction(alertWith(action), given.doors)).resolves.toBe(outcome);
    expect(given.calls).toEqual(calls);
  });

  it("looks the room up until a code comes and joins with it", async () => {
    const lookupRoom = vi.fn().mockResolvedValueOnce(null).mockResolvedValueOnce("XYZ789");
    const given = doors({ lookupRoom });
    const outcome = await performAlertAction(alertWith({ type: "join-game", gameId }), given.doors);
    expect(outcome).toBe("done");
    expect(given.calls).toEqual(["wait 300", `link ${joinUrl("XYZ789")}`]);
  });

  it("waits for the room after four failed lookups spaced 300, 600 and 1,200 ms", async () => {
    const lookupRoom = vi.fn().mockRejectedValue(new Error("down"));
    const given = doors({ lookupRoom });
    const outcome = await performAlertAction(alertWith({ type: "join-game", gameId }), given.doors);
    expect(outcome).toBe("waiting-for-room");
    expect(lookupRoom).toHaveBeenCalledTimes(4);
    expect(given.calls).toEqual(["wait 300", "wait 600", "wait 1200"]);
  });

  const link: AlertAction = { type: "open-url", url: "https://video.example/v" };
  const reply: AlertAction = { type: "open-reply" };
  it.each<[string, AlertAction, Partial<AlertActionDoors>, string]>([
    ["a rejected link", link, { openLink: () => Promise.reject(new Error("refused")) }, "failed"],
    [
      "a rejected reply window",
      reply,
      { openReply: () => Promise.reject(new Error("no")) },
      "failed",
    ],
    ["a reply without a code", reply, { openReply: async () => false }, "not-done"],
  ])("reports %s", async (_name, action, overrides, outcome) => {
    await expect(performAlertAction(alertWith(action), doors(overrides).doors)).resolves.toBe(
      outcome,
    );
  });

  it("tells in the bubble that the room code is still coming, keeping the retry", () => {
    const alert = alertWith({ type: "join-game", gameId }, "game_room");
    expect(roomWaitBubble(alert)).toMatchObject({
      id: "a-1",
      text: "입장 코드를 아직 받는 중이야!",
      cta: "잠시 뒤 다시 입장 →",
      action: { type: "join-game", gameId },
    });
  });
});

describe("opening the reply", () => {
  it.each([
    ["123456", true, ["window 123456"]],
    ["12345", false, ["settings"]],
    ["", false, ["settings"]],
  ])("with the code %j", async (code, opened, calls) => {
    const seen: string[] = [];
    const result = await openReplyWith(code, {
      openReplyWindow: async (given) => void seen.push(`window ${given}`),
      openSettings: () => void seen.push("settings"),
    });
    expect(result).toBe(opened);
    expect(seen).toEqual(calls);
  });

  it("passes a rejected reply window on", async () => {
    const opening = openReplyWith("123456", {
      openReplyWindow: () => Promise.reject(new Error("refused")),
      openSettings: () => undefined,
    });
    await expect(opening).rejects.toThrow("refused");
  });

  it("takes the oldest unread reply for the reply button", () => {
    const reply = (id: string, createdAt: number, readAt: number | null = null): Alert => ({
      ...alertWith({ type: "open-reply" }, "reply"),
      id,
      createdAt,
      readAt,
    });
    const alerts = [reply("new", 30), reply("read", 10, 40), reply("old", 20)];
    expect(oldestUnreadReply(alerts)?.id).toBe("old");
    expect(oldestUnreadReply([reply("read", 10, 40)])).toBeUndefined();
  });
});
