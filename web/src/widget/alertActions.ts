import type { Alert } from "../alerts/alert";
import { alertToBubble } from "../alerts/alertBubble";
import type { BubbleMessage } from "../bubble/bubbleMessage";
import { isCompleteAccessCode } from "../settings/settings";
import { joinGameUrl, retryRoomLookup, type RoomLookup, type Wait } from "../server/roomCodes";

// What the user asks of an alert, carried out through the given doors, and how it ended. The
// widget applies the outcome to its latest state: only "done" marks the alert read.

export type ActionOutcome =
  /** Carried out: the alert is marked read and the open panel closed. */
  | "done"
  /** Not carried out yet (the reply needs an access code first): the alert stays unread. */
  | "not-done"
  /** A link or window command failed: nothing changes. */
  | "failed"
  /** The game room has no code yet: the bubble tells so and the alert stays unread. */
  | "waiting-for-room";

export interface AlertActionDoors {
  openLink(url: string): Promise<void>;
  lookupRoom: RoomLookup;
  wait: Wait;
  openReply(): Promise<boolean>;
  /** Completes the open to-do with that id and due time, when there is one. */
  completeTodo(taskId: string, dueAt: number): void;
}

const roomLookupTries = 4;

export async function performAlertAction(
  alert: Alert,
  doors: AlertActionDoors,
): Promise<ActionOutcome> {
  const action = alert.action;
  try {
    switch (action?.type) {
      case "open-url":
        await doors.openLink(action.url);
        return "done";
      case "join-game": {
        const code =
          action.roomCode ??
          (await retryRoomLookup(action.gameId, doors.lookupRoom, roomLookupTries, doors.wait));
        if (!code) return "waiting-for-room";
        await doors.openLink(joinGameUrl(action.gameId, code));
        return "done";
      }
      case "open-reply":
        return (await doors.openReply()) ? "done" : "not-done";
      case "complete-todo":
        if (action.dueAt !== undefined) doors.completeTodo(action.taskId, action.dueAt);
        return "done";
      default:
        return "done";
    }
  } catch {
    return "failed";
  }
}

/** The bubble of a join-game alert whose room has no code yet; pressing it tries again. */
export function roomWaitBubble(alert: Alert): BubbleMessage {
  return {
    ...alertToBubble(alert),
    text: "입장 코드를 아직 받는 중이야!",
    cta: "잠시 뒤 다시 입장 →",
  };
}

export interface ReplyDoors {
  openReplyWindow(accessCode: string): Promise<void>;
  openSettings(): void;
}

/**
 * Opens the reply window with a complete access code (a rejection passes on to the caller);
 * without one opens the settings so the code can be entered, and gives false.
 */
export async function openReplyWith(accessCode: string, doors: ReplyDoors): Promise<boolean> {
  if (!isCompleteAccessCode(accessCode)) {
    doors.openSettings();
    return false;
  }
  await doors.openReplyWindow(accessCode);
  return true;
}

/** The reply button's alert: the oldest unread reply. */
export function oldestUnreadReply(alerts: readonly Alert[]): Alert | undefined {
  return alerts
    .filter((alert) => alert.kind === "reply" && alert.readAt === null)
    .reduce<Alert | undefined>(
      (oldest, alert) => (!oldest || alert.createdAt < oldest.createdAt ? alert : oldest),
      undefined,
    );
}
