import type { PlaybackMode } from "./bgmPlayerState";

export const playbackModeLabels: Record<PlaybackMode, string> = {
  sequential: "전체",
  "repeat-one": "한곡",
  random: "랜덤",
};

const cycle: Record<PlaybackMode, PlaybackMode> = {
  sequential: "repeat-one",
  "repeat-one": "random",
  random: "sequential",
};

export function nextPlaybackMode(mode: unknown): PlaybackMode {
  return typeof mode === "string" && mode in cycle ? cycle[mode as PlaybackMode] : "sequential";
}

/** The default mode of a player without a stored one. */
export function defaultModeFor(playbackMode: string): PlaybackMode {
  return playbackMode === "random" ? "random" : "sequential";
}

function modulo(value: number, count: number): number {
  return ((value % count) + count) % count;
}

export function nextTrackIndex(
  mode: PlaybackMode,
  current: number,
  count: number,
  random: () => number = Math.random,
): number {
  if (count <= 0) return -1;
  const index = modulo(current, count);
  if (mode === "repeat-one" || count === 1) return index;
  if (mode === "sequential") return (index + 1) % count;
  const r = Math.min(0.999999, Math.max(0, random()));
  return (index + 1 + Math.floor(r * (count - 1))) % count;
}

/** Whole minutes, a colon and two-digit seconds; "0:00" for anything not a time. */
export function formatTrackTime(seconds: unknown): string {
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds < 0) return "0:00";
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

/** The index a catalogue of `count` tracks keeps for a player at `current`. */
export function clampTrackIndex(current: number, count: number): number {
  if (count <= 0) return 0;
  return Math.min(Math.max(0, current), count - 1);
}
