import { buildSettings } from "../config/buildSettings";

export interface PartnerGame {
  title: string;
  href: string;
  roomLookupPath: string;
}

export const partnerGameIds: readonly string[] = buildSettings.partnerGames.map((game) => game.id);

/** A map, not a plain object: ids come from the server, and "constructor" must find nothing. */
export const partnerGames: ReadonlyMap<string, PartnerGame> = new Map(
  buildSettings.partnerGames.map(({ id, title, href, roomLookupPath }) => [
    id,
    { title, href, roomLookupPath },
  ]),
);

/** The partner game whose room lookup goes through the server's relay path. */
export const relayedGameId: string = buildSettings.relayedGameId;

export const fallbackPartnerGame: PartnerGame = { title: "오릴룬", href: "/", roomLookupPath: "" };

export const offlineRelayLookupInterval = 300_000;

export function isPartnerGameId(value: unknown): value is string {
  return typeof value === "string" && partnerGames.has(value);
}

export function partnerGameFor(id: string): PartnerGame {
  return partnerGames.get(id) ?? fallbackPartnerGame;
}

/** Online games are always looked up; the relayed game also while offline, at most every 5 min. */
export function isRoomLookupDue(
  gameId: string,
  online: boolean,
  now: number,
  lastOfflineLookupAt: number,
): boolean {
  if (online) return true;
  return gameId === relayedGameId && now - lastOfflineLookupAt >= offlineRelayLookupInterval;
}
