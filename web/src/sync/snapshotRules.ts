import type { Alert } from "../alerts/alert";
import {
  isPartnerGameId,
  isRoomLookupDue,
  partnerGameFor,
  relayedGameId,
} from "../server/partnerGames";
import { invalidAnswerText, isJsonObject, ServerRequestError } from "../server/serverRequest";
import { cutStoredId, isSameId, storedId } from "../alerts/storedId";
import type { RuleAlert } from "./recordAlert";
import { seenRoomCodeLimit, type RuntimeMemory, type RuntimeMemoryPatch } from "./runtimeMemory";

// The rules of the desktop snapshot, each a function of what is known, the server's answer and
// the time. Each reader takes only the fields its step needs and throws when one is missing, so a
// runner that applies the steps in order keeps what the earlier steps did.

export interface RuleResult {
  patch: RuntimeMemoryPatch;
  alerts: RuleAlert[];
}

function invalidAnswer(): never {
  throw new ServerRequestError(invalidAnswerText);
}

function objectField(parent: Record<string, unknown>, key: string): Record<string, unknown> {
  const value = parent[key];
  return isJsonObject(value) ? value : invalidAnswer();
}

function asSnapshot(answer: unknown): Record<string, unknown> {
  return isJsonObject(answer) ? answer : invalidAnswer();
}

/** The snapshot's last sync time (a time, or a date text) in milliseconds, else null. */
export function readLastSuccessfulSync(answer: unknown): number | null {
  const value = asSnapshot(answer).lastSuccessfulSync;
  const time = typeof value === "string" && value !== "" ? Date.parse(value) : value;
  return typeof time === "number" && Number.isFinite(time) ? time : null;
}

// Game rooms.

export interface SnapshotGame {
  id: string;
  roomCount: number;
  online: boolean;
}

export interface SnapshotRooms {
  games: SnapshotGame[];
  /** The snapshot's generation time as it goes into alert ids, or null when it has none. */
  generatedAt: string | null;
}

function generationText(value: unknown): string | null {
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return typeof value === "string" && value !== "" ? value : null;
}

export function readSnapshotRooms(answer: unknown): SnapshotRooms {
  const snapshot = asSnapshot(answer);
  const onAir = objectField(snapshot, "onAir");
  const games = Object.entries(objectField(onAir, "games")).map(([id, entry]) => {
    const game = isJsonObject(entry) ? entry : {};
    const count = game.roomCount;
    return {
      id,
      roomCount: typeof count === "number" && Number.isFinite(count) ? count : 0,
      online: game.online === true,
    };
  });
  return {
    games,
    generatedAt: generationText(onAir.generatedAt) ?? generationText(snapshot.generatedAt),
  };
}

export interface RoomLookupPlan {
  /** The games to look up this pass. */
  lookups: string[];
  /** Room counts by game before the lookups' adjustments, in the snapshot's order. */
  counts: Map<string, number>;
  /** Whether an offline game is looked up, so that now becomes the last offline lookup time. */
  offlineLookup: boolean;
}

/** Which games to look up: the online partner games, and the relayed game at most every 5 min. */
export function planRoomLookups(
  rooms: SnapshotRooms,
  memory: RuntimeMemory,
  lastOfflineLookupAt: number,
  now: number,
): RoomLookupPlan {
  const counts = new Map(rooms.games.map((game) => [game.id, game.roomCount]));
  const lookups: string[] = [];
  let offlineLookup = false;
  for (const game of rooms.games) {
    if (!isPartnerGameId(game.id)) continue;
    if (isRoomLookupDue(game.id, game.online, now, lastOfflineLookupAt)) {
      lookups.push(game.id);
      if (!game.online) offlineLookup = true;
    } else if (game.id === relayedGameId) {
      counts.set(game.id, previousCount(memory, game.id));
    }
  }
  return { lookups, counts, offlineLookup };
}

function previousCount(memory: RuntimeMemory, gameId: string): number {
  const count = memory.onAirRooms?.[gameId];
  return typeof count === "number" ? count : 0;
}

const roomTitle = "오릴룬 새 게임방!";

function roomAlert(gameId: string, idTail: string, code: string | null, now: number): RuleAlert {
  const gameTitle = partnerGameFor(gameId).title;
  return {
    category: "game",
    alert: {
      id: `room-${gameId}-${idTail}`,
      kind: "game_room",
      title: roomTitle,
      body: `${gameTitle} 새 게임방이 열렸어!`,
      createdAt: now,
      action: code ? { type: "join-game", gameId, roomCode: code } : { type: "join-game", gameId },
    },
    texts: {
      title: roomTitle,
      body: `${gameTitle} 방이 지금 열렸어요. 누르면 코드까지 입력해 둘게요.`,
    },
  };
}

/**
 * The room alerts of one pass and the memory's new room counts and seen lists, from the plan's
 * counts and the codes found (a failed lookup is a missing code).
 */
export function roomRule(
  rooms: SnapshotRooms,
  plan: RoomLookupPlan,
  found: ReadonlyMap<string, string | null>,
  memory: RuntimeMemory,
  now: number,
): RuleResult {
  const counts = new Map(plan.counts);
  for (const [gameId, code] of found) {
    if (code && (counts.get(gameId) ?? 0) <= 0) counts.set(gameId, 1);
  }
  const online = new Map(rooms.games.map((game) => [game.id, game.online]));
  const seen = new Map(Object.entries(memory.onAirSeenRoomCodes ?? {}));
  const alerts: RuleAlert[] = [];
  for (const [gameId, count] of counts) {
    if (!isPartnerGameId(gameId) || !(count > 0)) continue;
    const list = seen.get(gameId) ?? [];
    const code = found.get(gameId) ?? null;
    const increased = count > previousCount(memory, gameId);
    const marker = `count:${count}`;
    const markerSeen = list.includes(marker);
    const codeSeen = code !== null && list.includes(code);
    const newCode = code !== null && !codeSeen;
    const relayOffline = gameId === relayedGameId && online.get(gameId) !== true;
    const byCount = increased && (code === null || (codeSeen && !relayOffline));
    if ((newCode && !markerSeen) || byCount) {
      // A snapshot without any generation time still gives each count alert an id of its own.
      const tail = newCode ? code : `${rooms.generatedAt ?? now}-${count}`;
      alerts.push(roomAlert(gameId, tail, code, now));
    }
    const next = list.filter((entry) => !entry.startsWith("count:"));
    if (newCode) next.push(code);
    if (code === null && increased) next.push(marker);
    seen.set(gameId, next.slice(-seenRoomCodeLimit));
  }
  return {
    alerts,
    patch: {
      onAirRooms: Object.fromEntries(counts),
      onAirSeenRoomCodes: Object.fromEntries(seen),
    },
  };
}

// The weekly schedule.

export interface Announcement {
  id: string;
  title: string;
  url: string;
}

function readLink(value: unknown): Announcement {
  if (!isJsonObject(value)) return invalidAnswer();
  const { id, title, url } = value;
  if (typeof id !== "string" || id === "" || typeof title !== "string" || typeof url !== "string") {
    return invalidAnswer();
  }
  return { id, title, url };
}

export function readAnnouncement(answer: unknown): Announcement | null {
  const desktopAlert = objectField(asSnapshot(answer), "desktopAlert");
  const announcement = desktopAlert.announcement;
  return announcement === null || announcement === undefined ? null : readLink(announcement);
}

export interface ScheduleResult extends RuleResult {
  /** Weekly-schedule alerts that leave the history (and the seen ids). */
  removedIds: string[];
}

const scheduleTitle = "이번 주 방송 계획표가 도착했어!";

/**
 * The ids the history may keep the announcement's alert under: its stored id and, while it is the
 * announcement last recorded, the cut id an earlier version stored a long id under.
 */
function announcementAlertIds(announcement: Announcement, memory: RuntimeMemory): string[] {
  const id = storedId(announcement.id);
  const recorded = isSameId(memory.lastAnnouncementId, announcement.id);
  return recorded ? [id, cutStoredId(announcement.id)] : [id];
}

export function scheduleRule(
  announcement: Announcement | null,
  memory: RuntimeMemory,
  history: readonly Alert[],
  now: number,
): ScheduleResult {
  const keptIds = announcement ? announcementAlertIds(announcement, memory) : [];
  const removedIds = history
    .filter((alert) => alert.kind === "weekly_schedule" && !keptIds.includes(alert.id))
    .map((alert) => alert.id);
  if (!announcement) {
    const patch = memory.lastAnnouncementId !== undefined ? { lastAnnouncementId: undefined } : {};
    return { removedIds, patch, alerts: [] };
  }
  if (isSameId(memory.lastAnnouncementId, announcement.id)) {
    return { removedIds, patch: {}, alerts: [] };
  }
  return {
    removedIds,
    patch: { lastAnnouncementId: storedId(announcement.id) },
    alerts: [
      {
        category: "schedule",
        alert: {
          id: announcement.id,
          kind: "weekly_schedule",
          title: scheduleTitle,
          body: announcement.title,
          createdAt: now,
          action: { type: "open-url", url: announcement.url },
        },
        texts: { title: "이번 주 방송 계획표가 도착했어요!", body: announcement.title },
      },
    ],
  };
}

// Videos and the live stream.

export interface ChannelState {
  video: Announcement | null;
  live: Announcement | null;
}

/** The latest video and the live stream of the configured channel; none for another channel. */
export function readChannel(answer: unknown, channelId: string): ChannelState {
  const youtube = objectField(asSnapshot(answer), "youtube");
  if (youtube.channelId !== channelId) return { video: null, live: null };
  const latest = youtube.latestVideo;
  const video = latest === null || latest === undefined ? null : readLink(latest);
  const live = objectField(youtube, "live");
  return { video, live: live.isLive === true ? readLink(live.video) : null };
}

export interface ChannelResult extends RuleResult {
  /** No live stream now: unread live alerts become read and a live alert shown goes away. */
  liveEnded: boolean;
}

export function channelRule(
  channel: ChannelState,
  memory: RuntimeMemory,
  channelId: string,
  now: number,
): ChannelResult {
  const patch: RuntimeMemoryPatch = {};
  const alerts: RuleAlert[] = [];
  const { video, live } = channel;
  if (video) {
    const previous =
      memory.lastYoutubeVideoChannelId === channelId ? memory.lastYoutubeVideoId : undefined;
    patch.lastYoutubeVideoId = storedId(video.id);
    patch.lastYoutubeVideoChannelId = channelId;
    if (previous !== undefined && !isSameId(previous, video.id) && video.id !== live?.id) {
      alerts.push({
        category: "video",
        alert: {
          id: `youtube-${video.id}`,
          kind: "youtube_video",
          title: "포미 유튜브 새 영상!",
          body: video.title,
          createdAt: now,
          action: { type: "open-url", url: video.url },
        },
        texts: { title: "포미 유튜브 새 영상!", body: video.title },
      });
    }
  }
  if (
    live &&
    (memory.lastYoutubeLiveChannelId !== channelId ||
      !isSameId(memory.lastYoutubeLiveVideoId, live.id))
  ) {
    patch.lastYoutubeLiveVideoId = storedId(live.id);
    patch.lastYoutubeLiveChannelId = channelId;
    alerts.push({
      category: "live",
      alert: {
        id: `youtube-live-${live.id}`,
        kind: "live",
        title: "포미 LIVE ON",
        body: live.title,
        createdAt: now,
        action: { type: "open-url", url: live.url },
      },
      texts: { title: "포미 유튜브 라이브 중!", body: "누르면 바로 시청할 수 있어요." },
    });
  }
  return { patch, alerts, liveEnded: live === null };
}

/** Every unread live alert marked read at now. */
export function markLiveAlertsRead(history: readonly Alert[], now: number): Alert[] {
  return history.map((alert) =>
    alert.kind === "live" && alert.readAt === null ? { ...alert, readAt: now } : alert,
  );
}
