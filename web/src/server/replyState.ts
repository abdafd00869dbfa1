import { isJsonObject, ServerRequestError } from "./serverRequest";

export type ReplyState =
  | { state: "waiting"; expiresAt: number }
  | { state: "reaction"; eventId: string; arrivedAt: number; stamp?: Record<string, unknown> }
  | { state: "reply"; eventId: string; arrivedAt: number; reply: string };

type ReplyEvent = Exclude<ReplyState, { state: "waiting" }>;

export const invalidMailboxText = "문자함 응답 형식이 올바르지 않아요.";
export const invalidReplyEventText = "포미의 답장 정보를 확인하지 못했어요.";

const eventIdLimit = 200;

/** A finite number of at least 0, else null. */
export function readTimestamp(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : null;
}

function isEventState(state: unknown): state is "reaction" | "reply" {
  return state === "reaction" || state === "reply";
}

function eventIdOf(id: unknown, arrivedAt: number): string {
  if (typeof id === "string" && id.trim() !== "") return id.trim().slice(0, eventIdLimit);
  return `legacy-${arrivedAt}`;
}

export function parseReplyEvent(entry: Record<string, unknown>): ReplyEvent {
  const arrivedAt = readTimestamp(entry.arrivedAt);
  if (arrivedAt === null || !isEventState(entry.state)) {
    throw new ServerRequestError(invalidReplyEventText);
  }
  const eventId = eventIdOf(entry.id, arrivedAt);
  if (entry.state === "reply") {
    return {
      state: "reply",
      eventId,
      arrivedAt,
      reply: typeof entry.reply === "string" ? entry.reply : "",
    };
  }
  const stamp = entry.stamp;
  return stamp !== null && typeof stamp === "object"
    ? { state: "reaction", eventId, arrivedAt, stamp: stamp as Record<string, unknown> }
    : { state: "reaction", eventId, arrivedAt };
}

function newestEvent(messages: unknown[], now: number): ReplyState {
  const objects = messages.filter(isJsonObject);
  const events = objects
    .filter((entry) => isEventState(entry.state))
    .map(parseReplyEvent)
    .sort((a, b) => b.arrivedAt - a.arrivedAt);
  const newest = events[0];
  if (newest) return newest;
  const latestExpiry = Math.max(0, ...objects.map((entry) => readTimestamp(entry.expiresAt) ?? 0));
  return { state: "waiting", expiresAt: latestExpiry === 0 ? now : latestExpiry };
}

/** The reply check's answer, as one state. */
export function parseReplyState(answer: unknown, now: number = Date.now()): ReplyState {
  if (!isJsonObject(answer)) throw new ServerRequestError(invalidMailboxText);
  if (answer.state === "waiting") {
    return { state: "waiting", expiresAt: readTimestamp(answer.expiresAt) ?? now };
  }
  if (isEventState(answer.state)) return parseReplyEvent(answer);
  if (answer.state === "mailbox" && Array.isArray(answer.messages)) {
    return newestEvent(answer.messages, now);
  }
  throw new ServerRequestError(invalidMailboxText);
}
