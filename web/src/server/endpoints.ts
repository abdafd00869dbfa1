import { isPartnerGameId, partnerGameFor } from "./partnerGames";
import { parseReplyState, type ReplyState } from "./replyState";
import { roomCodeFromLookup } from "./roomCodes";
import {
  requestServerJson,
  sendServerRequest,
  serverUrlFor,
  ServerRequestError,
} from "./serverRequest";

// One function per server endpoint. Answers are handed on as parsed JSON; their readers validate
// the fields they use.

export const roomLookupFailedText = "열린 게임방 정보를 불러오지 못했어요.";

export function syncCommunityState(): Promise<unknown> {
  return requestServerJson("/api/pomizell/community", "POST", { action: "sync" });
}

export function fetchBackgroundCatalogue(): Promise<unknown> {
  return requestServerJson("/api/pomizell/backgrounds");
}

export function fetchBgmCatalogue(): Promise<unknown> {
  return requestServerJson("/api/pomizell/bgm");
}

export function fetchDesktopSnapshot(): Promise<unknown> {
  return requestServerJson("/api/pomizell/desktop-snapshot");
}

export interface TelemetryEvent {
  event: "heartbeat" | "opt_out";
  installId: string;
  platform: "windows" | "linux";
  version: string;
}

export function sendTelemetryEvent(record: TelemetryEvent): Promise<unknown> {
  return requestServerJson("/api/pomizell/desktop-telemetry", "POST", { ...record });
}

export function fetchDialogue(): Promise<unknown> {
  return requestServerJson("/api/pomizell/dialogue");
}

export async function checkReply(accessCode: string): Promise<ReplyState> {
  const answer = await requestServerJson("/api/pomizell/messages", "POST", {
    action: "check_reply",
    accessCode,
  });
  return parseReplyState(answer);
}

function parsedOrNull(body: string): unknown {
  try {
    return JSON.parse(body) as unknown;
  } catch {
    return null;
  }
}

/** The open room's code, or null when the game has none (a 404 included). */
export async function lookupOpenRoom(gameId: string): Promise<string | null> {
  if (!isPartnerGameId(gameId)) return null;
  const path = partnerGameFor(gameId).roomLookupPath;
  if (path === "") return null;
  const answer = await sendServerRequest(serverUrlFor(path), "GET");
  if (answer.status === 404) return null;
  if (answer.status < 200 || answer.status >= 300) {
    throw new ServerRequestError(roomLookupFailedText);
  }
  return roomCodeFromLookup(parsedOrNull(answer.body));
}
