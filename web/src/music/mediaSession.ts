// The browser's Media Session (the desktop's media keys and media controls), where it has one.
// Every call ignores its own failures.
import type { BgmTrack } from "./bgmCatalogue";

export interface MediaSessionActions {
  play: () => void;
  pause: () => void;
  previous: () => void;
  next: () => void;
  seekBy: (seconds: number) => void;
  seekTo: (seconds: number) => void;
}

const actions: MediaSessionAction[] = [
  "play",
  "pause",
  "previoustrack",
  "nexttrack",
  "seekbackward",
  "seekforward",
  "seekto",
];

function session(): MediaSession | null {
  return typeof navigator !== "undefined" && "mediaSession" in navigator
    ? navigator.mediaSession
    : null;
}

function attempt(work: (media: MediaSession) => void): void {
  const media = session();
  if (!media) return;
  try {
    work(media);
  } catch {
    // This browser lacks that part of the interface.
  }
}

function handlerFor(
  action: MediaSessionAction,
  to: MediaSessionActions,
): MediaSessionActionHandler {
  switch (action) {
    case "play":
      return () => to.play();
    case "pause":
      return () => to.pause();
    case "previoustrack":
      return () => to.previous();
    case "nexttrack":
      return () => to.next();
    case "seekbackward":
      return (details) => to.seekBy(-(details.seekOffset ?? 10));
    case "seekforward":
      return (details) => to.seekBy(details.seekOffset ?? 10);
    default:
      return (details) => {
        if (typeof details.seekTime === "number") to.seekTo(details.seekTime);
      };
  }
}

/** Metadata and handlers for the current track; the previous handlers are removed first. */
export function showTrackInMediaSession(track: BgmTrack | null, to: MediaSessionActions): void {
  for (const action of actions) attempt((media) => media.setActionHandler(action, null));
  attempt((media) => {
    media.metadata = track
      ? new MediaMetadata({ title: track.name, artist: "포미젤 BGM", album: "POMIZELL PLAYLIST" })
      : null;
  });
  if (!track) return;
  for (const action of actions) {
    attempt((media) => media.setActionHandler(action, handlerFor(action, to)));
  }
}

export function setMediaPlaybackState(state: MediaSessionPlaybackState): void {
  attempt((media) => {
    media.playbackState = state;
  });
}

export function setMediaPosition(duration: number, playbackRate: number, position: number): void {
  if (!Number.isFinite(duration) || duration <= 0) return;
  attempt((media) =>
    media.setPositionState?.({
      duration,
      playbackRate,
      position: Math.min(Math.max(0, position), duration),
    }),
  );
}
