import { isPartnerGameId } from "../server/partnerGames";
import { isRoomCode } from "../server/roomCodes";

// The alert record and its field-by-field validation.

export const alertPriority = {
  live: 600,
  reply: 500,
  todo: 400,
  weekly_schedule: 300,
  youtube_video: 200,
  shop_item: 175,
  game_room: 100,
  other: 0,
} as const;

export type AlertKind = keyof typeof alertPriority;

export type AlertAction =
  | { type: "open-reply" }
  | { type: "join-game"; gameId: string; roomCode?: string }
  | { type: "complete-todo"; taskId: string; dueAt?: number }
  | { type: "open-url"; url: string };

export interface Alert {
  id: string;
  kind: AlertKind;
  title: string;
  body: string;
  createdAt: number;
  readAt: number | null;
  action?: AlertAction;
}

type Fields = Record<string, unknown>;

function isFields(value: unknown): value is Fields {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function isTextWithin(value: unknown, maxLength: number): value is string {
  return typeof value === "string" && value.length <= maxLength;
}

function hasVisibleCharacter(text: string): boolean {
  return /\S/u.test(text);
}

function isNonBlankTextWithin(value: unknown, maxLength: number): value is string {
  return isTextWithin(value, maxLength) && hasVisibleCharacter(value);
}

/** The latest time a `Date` can hold: a later one gives an invalid date, which cannot be shown. */
export const latestTime = 8.64e15;

export function isTimestamp(value: unknown): value is number {
  return typeof value === "number" && value >= 0 && value <= latestTime;
}

export function isAlertKind(value: unknown): value is AlertKind {
  return typeof value === "string" && Object.hasOwn(alertPriority, value);
}

function isWebAddress(value: unknown): boolean {
  if (!isNonBlankTextWithin(value, 2048)) return false;
  try {
    const { protocol } = new URL(value);
    return protocol === "https:" || protocol === "http:";
  } catch {
    return false;
  }
}

export function isValidAlertAction(value: unknown): value is AlertAction {
  if (!isFields(value)) return false;
  switch (value.type) {
    case "open-reply":
      return true;
    case "join-game":
      return (
        isPartnerGameId(value.gameId) &&
        (value.roomCode === undefined || isRoomCode(value.roomCode))
      );
    case "complete-todo":
      return (
        isNonBlankTextWithin(value.taskId, 200) &&
        (value.dueAt === undefined || isTimestamp(value.dueAt))
      );
    case "open-url":
      return isWebAddress(value.url);
    default:
      return false;
  }
}

export function isValidAlert(value: unknown): value is Alert {
  if (!isFields(value)) return false;
  return (
    typeof value.id === "string" &&
    value.id.length >= 1 &&
    isNonBlankTextWithin(value.id, 240) &&
    isAlertKind(value.kind) &&
    isNonBlankTextWithin(value.title, 160) &&
    isTextWithin(value.body, 1000) &&
    isTimestamp(value.createdAt) &&
    (value.readAt === null || isTimestamp(value.readAt)) &&
    (value.action === undefined || isValidAlertAction(value.action))
  );
}
