import { writeStoredJson } from "../storage/storedJson";

// The player's stored state: the current track and position, volume, mode and favourites.

export const bgmPlayerStorageKey = "pomizell-desktop:bgm-player:v1";
export const maxFavourites = 500;

export type PlaybackMode = "sequential" | "repeat-one" | "random";

export interface BgmPlayerState {
  trackId: string | null;
  position: number;
  volume: number;
  mode: PlaybackMode;
  favoriteOnly: boolean;
  favoriteTrackIds: string[];
}

const modes: readonly PlaybackMode[] = ["sequential", "repeat-one", "random"];

function asNumber(value: unknown): number {
  if (typeof value === "number") return value;
  if (typeof value === "string" && value.trim() !== "") return Number(value);
  return Number.NaN;
}

function clampUnit(value: number): number {
  return Math.min(1, Math.max(0, value));
}

export function isPlaybackMode(value: unknown): value is PlaybackMode {
  return modes.includes(value as PlaybackMode);
}

function favourites(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const ids = new Set<string>();
  for (const id of value) {
    if (typeof id === "string" && id !== "") ids.add(id);
    if (ids.size >= maxFavourites) break;
  }
  return [...ids];
}

export function normalizeBgmPlayerState(
  value: unknown,
  defaultMode: PlaybackMode = "sequential",
  defaultVolume = 0.45,
): BgmPlayerState {
  const stored =
    value !== null && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const position = asNumber(stored.position);
  const volume = asNumber(stored.volume);
  return {
    trackId: typeof stored.trackId === "string" && stored.trackId !== "" ? stored.trackId : null,
    position: Number.isFinite(position) && position >= 0 ? position : 0,
    volume: Number.isFinite(volume) ? clampUnit(volume) : clampUnit(defaultVolume),
    mode: isPlaybackMode(stored.mode) ? stored.mode : defaultMode,
    favoriteOnly: stored.favoriteOnly === true,
    favoriteTrackIds: favourites(stored.favoriteTrackIds),
  };
}

export function loadBgmPlayerState(
  storage: Storage | undefined,
  defaultMode: PlaybackMode = "sequential",
  defaultVolume = 0.45,
): BgmPlayerState {
  let parsed: unknown = {};
  try {
    if (storage) parsed = JSON.parse(storage.getItem(bgmPlayerStorageKey) ?? "{}");
  } catch {
    parsed = {};
  }
  return normalizeBgmPlayerState(parsed, defaultMode, defaultVolume);
}

/** Stores the whole state; false when web storage is missing or refuses it (it loses this write only). */
export function saveBgmPlayerState(storage: Storage | undefined, state: BgmPlayerState): boolean {
  const normalized = normalizeBgmPlayerState(state, state.mode, state.volume);
  return writeStoredJson(bgmPlayerStorageKey, normalized, storage);
}
