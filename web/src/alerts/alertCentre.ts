import type { Alert, AlertKind } from "./alert";
import { pruneAlerts } from "./alertHistory";

// What the alert centre lists. Its three operations on the history are the widget's.

/** General alerts need no further step: neither a reply to read nor a to-do to complete. */
export function isGeneralAlert(alert: Alert): boolean {
  const type = alert.action?.type;
  return type !== "open-reply" && type !== "complete-todo";
}

export const alertKindLabels: Record<AlertKind, string> = {
  live: "라이브",
  reply: "문자 답장",
  todo: "할 일",
  weekly_schedule: "방송 계획",
  youtube_video: "새 영상",
  shop_item: "신상 아이템",
  game_room: "게임방",
  other: "알림",
};

/** Month, day, hour and minute, two digits each, on a 24-hour clock. */
export function formatAlertTime(time: number): string {
  return new Date(time).toLocaleString("ko-KR", {
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  });
}

export interface AlertCentreCounts {
  shown: Alert[];
  unread: number;
  generalUnread: number;
}

/** The listed alerts (the last seven days, newest first) and their unread counts. */
export function alertCentreList(history: readonly unknown[], now: number): AlertCentreCounts {
  const shown = pruneAlerts(history, now);
  const unread = shown.filter((alert) => alert.readAt === null);
  return { shown, unread: unread.length, generalUnread: unread.filter(isGeneralAlert).length };
}
