import { describe, expect, it } from "vitest";
import { partnerGameIds, partnerGames } from "../server/partnerGames";
import type { Alert, AlertAction } from "./alert";
import { alertToBubble } from "./alertBubble";

const game = partnerGameIds[0] ?? "";
const link: AlertAction = { type: "open-url", url: "https://orilune.example/news" };

function alert(kind: Alert["kind"], title: string, body: string, action?: AlertAction): Alert {
  return {
    id: `${kind}-1`,
    kind,
    title,
    body,
    createdAt: 1,
    readAt: null,
    ...(action ? { action } : {}),
  };
}

describe("alertToBubble", () => {
  it.each([
    [
      alert("live", "포미 LIVE ON", "방송 제목", link),
      { text: "LIVE ON", tone: "pink", variant: "live", url: link.url },
    ],
    [
      alert("reply", "문자 답장이 왔어!", "답장 내용을 확인해 줘!", { type: "open-reply" }),
      {
        text: "문자 답장이 왔어!",
        tone: "pink",
        variant: "service",
        action: { type: "open-reply" },
        cta: "눌러서 보기 →",
      },
    ],
    [
      alert("todo", "포미젤 할 일 알림", "물 마시기", {
        type: "complete-todo",
        taskId: "t1",
        dueAt: 9,
      }),
      {
        text: "할 일 있어!",
        tone: "pink",
        variant: "todo",
        action: { type: "complete-todo", taskId: "t1" },
        cta: "눌러서 완료 →",
        emphasis: "물 마시기",
      },
    ],
    [
      alert("weekly_schedule", "이번 주 계획", "x", link),
      {
        text: "이번 주 계획",
        tone: "pink",
        variant: "schedule",
        url: link.url,
        cta: "눌러서 보기 →",
      },
    ],
    [
      alert("youtube_video", "포미 유튜브 새 영상!", "노래 커버", link),
      {
        text: "새 영상 올라왔어! 노래 커버",
        tone: "pink",
        variant: "service",
        url: link.url,
        cta: "바로 보기 →",
      },
    ],
    [
      alert("shop_item", "신상 아이템이 나왔어!", "", link),
      {
        text: "신상 아이템이 나왔어!",
        tone: "pink",
        variant: "service",
        url: link.url,
        cta: "쇼핑 보러 가기 →",
      },
    ],
    [
      alert("game_room", "오릴룬 새 게임방!", "b", {
        type: "join-game",
        gameId: game,
        roomCode: "AB12CD",
      }),
      {
        text: "새 게임방이 열렸어!",
        tone: "purple",
        action: { type: "join-game", gameId: game, roomCode: "AB12CD" },
        cta: "눌러서 입장 →",
        leadingEmphasis: partnerGames.get(game)?.title,
      },
    ],
    [
      alert("game_room", "오릴룬 새 게임방!", "b"),
      {
        text: "새 게임방이 열렸어!",
        tone: "purple",
        cta: "눌러서 입장 →",
        leadingEmphasis: "오릴룬",
      },
    ],
    [
      alert("other", "펫 탐사 완료", "", link),
      { text: "펫 탐사 완료", tone: "yellow", url: link.url, cta: "눌러서 보기 →" },
    ],
    [alert("other", "배고파", "밥 줘!"), { text: "밥 줘!", tone: "yellow" }],
    [
      alert("live", "포미 LIVE ON", "", { type: "open-reply" }),
      { text: "LIVE ON", tone: "pink", variant: "live" },
    ],
  ])("%#: %o", (input, expected) => {
    expect(alertToBubble(input)).toEqual({ id: input.id, sticky: true, ...expected });
  });
});
