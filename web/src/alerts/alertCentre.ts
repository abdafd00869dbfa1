import type { Alert, AlertKind } from "./alert";
import { pruneAlerts } from "./alertHistory";

// What the alert centre lists, and the three history operations that only it triggers.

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

/** Reply and to-do alerts stay unread until their action is done; every other alert is general. */
export function isGeneralAlert(alert: Alert): boolean {
  const type = alert.action?.type;
  return type !== "open-reply" && type !== "complete-todo";
}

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

/** The widget's alert state that the operations change. */
export interface AlertState {
  alerts: Alert[];
  seenAlertIds: ReadonlySet<string>;
  activeAlertId: string | null;
}

/** Marks every unread general alert read; a general active alert leaves the bubble. */
export function markGeneralAlertsRead(state: AlertState, now: number): AlertState {
  const alerts = state.alerts.map((alert) =>
    alert.readAt === null && isGeneralAlert(alert) ? { ...alert, readAt: now } : alert,
  );
  const active = state.alerts.find((alert) => alert.id === state.activeAlertId);
  const activeAlertId = active && isGeneralAlert(active) ? null : state.activeAlertId;
  return { ...state, alerts, activeAlertId };
}

/** Removes the alert by id; its id may be raised again. */
export function deleteAlert(state: AlertState, alert: Pick<Alert, "id">): AlertState {
  const seenAlertIds = new Set(state.seenAlertIds);
  seenAlertIds.delete(alert.id);
  return {
    alerts: state.alerts.filter((entry) => entry.id !== alert.id),
    seenAlertIds,
    activeAlertId: state.activeAlertId === alert.id ? null : state.activeAlertId,
  };
}

export function deleteAllAlerts(): AlertState {
  return { alerts: [], seenAlertIds: new Set(), activeAlertId: null };
}
