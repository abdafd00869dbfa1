import { serverOrigin } from "../config/serverOrigin";
import { partnerGameFor } from "./partnerGames";
import { isJsonObject } from "./serverRequest";

const roomCodePattern = /^[A-Z0-9]{6}$/;

export function isRoomCode(value: unknown): value is string {
  return typeof value === "string" && roomCodePattern.test(value);
}

/** A text trimmed and upper-cased when that makes a room code; otherwise null. */
export function normalizeRoomCode(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const code = value.trim().toUpperCase();
  return isRoomCode(code) ? code : null;
}

export function roomCodeFromLookup(answer: unknown): string | null {
  if (!isJsonObject(answer)) return null;
  const direct = normalizeRoomCode(answer.roomCode);
  if (direct !== null) return direct;
  return isJsonObject(answer.room) ? normalizeRoomCode(answer.room.code) : null;
}

/** The game's page on the origin, with the room code as `room` when the code is valid. */
export function joinGameUrl(gameId: string, code: unknown, origin: string = serverOrigin): string {
  const url = new URL(partnerGameFor(gameId).href, origin);
  const room = normalizeRoomCode(code);
  if (room !== null) url.searchParams.set("room", room);
  return url.toString();
}

export type RoomLookup = (gameId: string) => Promise<string | null>;
export type Wait = (ms: number) => Promise<void>;

const plainWait: Wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function tryCount(attempts: number): number {
  const whole = Number.isNaN(attempts) ? 4 : Math.floor(attempts);
  return Math.min(6, Math.max(1, whole));
}

/** Looks the room up until a code comes, waiting 300 ms, then twice as long after each try. */
export async function retryRoomLookup(
  gameId: string,
  lookup: RoomLookup,
  attempts = 4,
  wait: Wait = plainWait,
): Promise<string | null> {
  const tries = tryCount(attempts);
  for (let attempt = 0; attempt < tries; attempt += 1) {
    const code = await Promise.resolve()
      .then(() => lookup(gameId))
      .catch(() => null);
    if (code) return code;
    if (attempt < tries - 1) await wait(300 * 2 ** attempt);
  }
  return null;
}
