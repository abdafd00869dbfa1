import type { BubbleMessage } from "../bubble/bubbleMessage";
import { partnerGameFor } from "../server/partnerGames";
import type { Alert, AlertAction } from "./alert";

type BubbleAction = NonNullable<BubbleMessage["action"]>;

function linkOf(action: AlertAction | undefined): string | undefined {
  return action?.type === "open-url" ? action.url : undefined;
}

function derivedAction(action: AlertAction | undefined): BubbleAction | undefined {
  switch (action?.type) {
    case "complete-todo":
      return { type: "complete-todo", taskId: action.taskId };
    case "open-reply":
      return { type: "open-reply" };
    case "join-game":
      return action.roomCode === undefined
        ? { type: "join-game", gameId: action.gameId }
        : { type: "join-game", gameId: action.gameId, roomCode: action.roomCode };
    default:
      return undefined;
  }
}

function withLink(message: BubbleMessage, url: string | undefined): BubbleMessage {
  return url === undefined ? message : { ...message, url };
}

function withAction(message: BubbleMessage, action: BubbleAction | undefined): BubbleMessage {
  return action === undefined ? message : { ...message, action };
}

function gameTitleOf(action: AlertAction | undefined): string {
  return action?.type === "join-game" ? partnerGameFor(action.gameId).title : "오릴룬";
}

export function alertToBubble(alert: Alert): BubbleMessage {
  const base = { id: alert.id, sticky: true };
  const link = linkOf(alert.action);
  const action = derivedAction(alert.action);
  switch (alert.kind) {
    case "live":
      return withLink({ ...base, text: "LIVE ON", tone: "pink", variant: "live" }, link);
    case "reply":
      return withAction(
        {
          ...base,
          text: "문자 답장이 왔어!",
          tone: "pink",
          variant: "service",
          cta: "눌러서 보기 →",
        },
        action,
      );
    case "todo":
      return withAction(
        {
          ...base,
          text: "할 일 있어!",
          tone: "pink",
          variant: "todo",
          cta: "눌러서 완료 →",
          emphasis: alert.body,
        },
        action,
      );
    case "weekly_schedule":
      return withLink(
        {
          ...base,
          text: alert.title === "" ? "이번 주 방송 계획표가 도착했어!" : alert.title,
          tone: "pink",
          variant: "schedule",
          cta: "눌러서 보기 →",
        },
        link,
      );
    case "youtube_video":
      return withLink(
        {
          ...base,
          text: `새 영상 올라왔어! ${alert.body}`,
          tone: "pink",
          variant: "service",
          cta: "바로 보기 →",
        },
        link,
      );
    case "shop_item":
      return withLink(
        { ...base, text: alert.title, tone: "pink", variant: "service", cta: "쇼핑 보러 가기 →" },
        link,
      );
    case "game_room":
      return withAction(
        {
          ...base,
          text: "새 게임방이 열렸어!",
          tone: "purple",
          cta: "눌러서 입장 →",
          leadingEmphasis: gameTitleOf(alert.action),
        },
        action,
      );
    case "other": {
      const other: BubbleMessage = {
        ...base,
        text: alert.body === "" ? alert.title : alert.body,
        tone: "yellow",
      };
      return link === undefined ? other : { ...other, url: link, cta: "눌러서 보기 →" };
    }
  }
}
