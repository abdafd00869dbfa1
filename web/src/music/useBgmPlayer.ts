import {
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type RefCallback,
  type SyntheticEvent,
} from "react";
import { pageStorage } from "../storage/pageStorage";
import type { BgmCatalogue, BgmTrack } from "./bgmCatalogue";
import {
  loadBgmPlayerState,
  saveBgmPlayerState,
  type BgmPlayerState,
  type PlaybackMode,
} from "./bgmPlayerState";
import {
  setMediaPlaybackState,
  setMediaPosition,
  showTrackInMediaSession,
  type MediaSessionActions,
} from "./mediaSession";
import { clampTrackIndex, defaultModeFor, nextPlaybackMode, nextTrackIndex } from "./playback";

export type PlayerStatusState = "idle" | "loading" | "ready" | "error";

export interface PlayerStatus {
  state: PlayerStatusState;
  message: string;
}

interface PendingResume {
  trackId: string;
  position: number;
}

const noTracks: PlayerStatus = { state: "idle", message: "등록된 곡이 없어요" };
const loading: PlayerStatus = { state: "loading", message: "곡을 불러오는 중…" };
const playingStatus: PlayerStatus = { state: "ready", message: "재생 중" };
const pausedStatus: PlayerStatus = { state: "ready", message: "일시정지" };
const refusedStatus: PlayerStatus = {
  state: "error",
  message: "재생할 수 없어요. 다시 시도해 주세요.",
};

function indexOfTrack(tracks: readonly BgmTrack[], id: string | null): number {
  return id === null ? -1 : tracks.findIndex((track) => track.id === id);
}

export interface BgmPlayerOptions {
  catalog: BgmCatalogue;
  /**
   * False while the server's playlist may still replace the catalogue: until then the player
   * looks its stored track up in each new list, loads nothing and stores nothing.
   */
  catalogReady: boolean;
  volume: number;
}

/** The player's state and operations over one audio element. */
export function useBgmPlayer({ catalog, catalogReady, volume }: BgmPlayerOptions) {
  const tracks = catalog.tracks;
  const storage = pageStorage();
  const audioRef = useRef<HTMLAudioElement | null>(null);
  const audioVolume = Math.min(1, Math.max(0, volume));
  // The element takes the settings' volume as it appears, whatever state the player is in, so it
  // never plays at the browser's own full volume first; a new volume attaches it again.
  const attachAudio = useCallback<RefCallback<HTMLAudioElement>>(
    (element) => {
      audioRef.current = element;
      if (element) element.volume = audioVolume;
    },
    [audioVolume],
  );

  const [initial] = useState(() => {
    const stored = loadBgmPlayerState(storage, defaultModeFor(catalog.playbackMode), volume);
    const found = indexOfTrack(tracks, stored.trackId);
    return { stored, found };
  });
  const stored = useRef<BgmPlayerState>(initial.stored);
  // The stored track is looked up in each new list until the user picks one or it has resumed.
  const [resumeOpen, setResumeOpen] = useState(initial.stored.trackId !== null);
  const [pendingResume, setPendingResume] = useState<PendingResume | null>(() =>
    initial.found >= 0
      ? { trackId: initial.stored.trackId!, position: initial.stored.position }
      : null,
  );
  const wantsToPlay = useRef(false);

  const [index, setIndex] = useState(Math.max(0, initial.found));
  const [engaged, setEngaged] = useState(false);
  const [playing, setPlaying] = useState(false);
  const [mode, setModeState] = useState<PlaybackMode>(initial.stored.mode);
  const [favoriteOnly, setFavoriteOnly] = useState(initial.stored.favoriteOnly);
  const [favorites, setFavorites] = useState(() => new Set(initial.stored.favoriteTrackIds));
  const [position, setPosition] = useState(initial.found >= 0 ? initial.stored.position : 0);
  const [duration, setDuration] = useState(0);
  const [status, setStatus] = useState<PlayerStatus>(tracks.length > 0 ? loading : noTracks);

  const ready = catalogReady || engaged;
  const track: BgmTrack | null = tracks[clampTrackIndex(index, tracks.length)] ?? null;

  const store = useCallback(
    (patch: Partial<BgmPlayerState>) => {
      stored.current = { ...stored.current, ...patch };
      saveBgmPlayerState(storage, stored.current);
    },
    [storage],
  );

  // A new catalogue, handled while rendering so that everything below sees the track it leads
  // to: the stored track when the new list holds it, else the same list position.
  const [seenTracks, setSeenTracks] = useState(tracks);
  const catalogueChanged = seenTracks !== tracks;
  if (catalogueChanged) {
    setSeenTracks(tracks);
    const found = resumeOpen ? indexOfTrack(tracks, initial.stored.trackId) : -1;
    if (found >= 0) {
      setPendingResume({ trackId: tracks[found]!.id, position: initial.stored.position });
      setIndex(found);
      setPosition(initial.stored.position);
    } else {
      if (resumeOpen) setPendingResume(null);
      setIndex(clampTrackIndex(index, tracks.length));
    }
  }

  const trackId = track?.id ?? null;
  const trackSrc = track?.src ?? null;

  // A new current track (and the settled catalogue's first one): shown as loading from 0, unless
  // it is the track to resume.
  const trackKey = ready ? `${trackId ?? ""}\n${trackSrc ?? ""}` : null;
  const [shownKey, setShownKey] = useState<string | null>(null);
  const resumesHere = pendingResume !== null && pendingResume.trackId === trackId;
  // (After a catalogue change React renders again at once; the track is settled then.)
  if (!catalogueChanged && trackKey !== shownKey) {
    setShownKey(trackKey);
    if (trackKey !== null) {
      if (trackId === null) {
        setStatus(noTracks);
      } else {
        if (!resumesHere) {
          setPendingResume(null);
          setPosition(0);
        }
        setDuration(0);
        setStatus(loading);
      }
    }
  }

  const play = useCallback(() => {
    wantsToPlay.current = true;
    const audio = audioRef.current;
    if (!ready || !audio) {
      // The track effect starts playing once the source is in place.
      setResumeOpen(false);
      setEngaged(true);
      return;
    }
    audio.play().then(
      () => {
        setPlaying(true);
        setStatus(playingStatus);
      },
      () => {
        wantsToPlay.current = false;
        setPlaying(false);
        setStatus(refusedStatus);
      },
    );
  }, [ready]);

  // The same change for storage and the audio element.
  useEffect(() => {
    if (!ready) return;
    store({ trackId });
    if (trackId === null) return;
    if (!resumesHere) store({ position: 0 });
    audioRef.current?.load();
    if (wantsToPlay.current) play();
    // Only a new track (or the catalogue settling) loads; the resume mark changes with it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, trackId, trackSrc]);

  useEffect(() => {
    if (stored.current.volume !== volume) store({ volume });
  }, [volume, store]);

  const pause = useCallback(() => {
    wantsToPlay.current = false;
    audioRef.current?.pause();
    setPlaying(false);
    setStatus(pausedStatus);
    if (audioRef.current) store({ position: audioRef.current.currentTime });
  }, [store]);

  const seekTo = useCallback(
    (seconds: number) => {
      const audio = audioRef.current;
      if (!audio || !Number.isFinite(seconds)) return;
      const limit = Number.isFinite(audio.duration) ? audio.duration : duration;
      const target = limit > 0 ? Math.min(Math.max(0, seconds), limit) : 0;
      audio.currentTime = target;
      setPosition(target);
      store({ position: target });
      setMediaPosition(limit, audio.playbackRate, target);
    },
    [duration, store],
  );

  const seekBy = useCallback(
    (seconds: number) => seekTo((audioRef.current?.currentTime ?? 0) + seconds),
    [seekTo],
  );

  const select = useCallback(
    (requested: number) => {
      if (tracks.length === 0) return;
      wantsToPlay.current = true;
      setResumeOpen(false);
      const target = ((requested % tracks.length) + tracks.length) % tracks.length;
      if (target === clampTrackIndex(index, tracks.length)) {
        seekTo(0);
        play();
        return;
      }
      setPendingResume(null);
      setEngaged(true);
      setIndex(target);
    },
    [tracks, index, seekTo, play],
  );

  const next = useCallback(
    (ended: boolean) => {
      if (tracks.length === 0) return;
      const used: PlaybackMode = !ended && mode === "repeat-one" ? "sequential" : mode;
      const current = clampTrackIndex(index, tracks.length);
      const target = nextTrackIndex(used, current, tracks.length);
      if (target === current) {
        wantsToPlay.current = true;
        seekTo(0);
        play();
        return;
      }
      select(target);
    },
    [tracks, mode, index, seekTo, play, select],
  );

  const previous = useCallback(() => select(index - 1), [select, index]);

  const togglePlay = useCallback(() => {
    const audio = audioRef.current;
    if (!audio || audio.paused) play();
    else pause();
  }, [play, pause]);

  const retry = useCallback(() => {
    if (!track) return;
    setStatus({ state: "loading", message: "다시 불러오는 중…" });
    wantsToPlay.current = true;
    audioRef.current?.load();
    play();
  }, [track, play]);

  const cycleMode = useCallback(() => {
    const changed = nextPlaybackMode(mode);
    setModeState(changed);
    store({ mode: changed });
  }, [mode, store]);

  const toggleFavoriteOnly = useCallback(() => {
    setFavoriteOnly(!favoriteOnly);
    store({ favoriteOnly: !favoriteOnly });
  }, [favoriteOnly, store]);

  const toggleFavorite = useCallback(
    (id: string) => {
      const changed = new Set(favorites);
      if (changed.has(id)) changed.delete(id);
      else changed.add(id);
      setFavorites(changed);
      store({ favoriteTrackIds: [...changed] });
    },
    [favorites, store],
  );

  // Media keys and the desktop's media controls.
  const actions = useRef<MediaSessionActions>({
    play,
    pause,
    previous,
    next: () => next(false),
    seekBy,
    seekTo,
  });
  useEffect(() => {
    actions.current = { play, pause, previous, next: () => next(false), seekBy, seekTo };
  });
  useEffect(() => {
    const forward: MediaSessionActions = {
      play: () => actions.current.play(),
      pause: () => actions.current.pause(),
      previous: () => actions.current.previous(),
      next: () => actions.current.next(),
      seekBy: (s) => actions.current.seekBy(s),
      seekTo: (s) => actions.current.seekTo(s),
    };
    showTrackInMediaSession(track, forward);
  }, [track, index, mode, tracks.length]);
  useEffect(() => {
    setMediaPlaybackState(track === null ? "none" : playing ? "playing" : "paused");
  }, [track, playing]);

  const audioEvents = useMemo(
    () => ({
      onLoadedMetadata: (event: SyntheticEvent<HTMLAudioElement>) => {
        const audio = event.currentTarget;
        const known = Number.isFinite(audio.duration) ? audio.duration : 0;
        setDuration(known);
        const resume = pendingResume;
        if (resume && resume.trackId === trackId && resume.position > 0 && known > 0) {
          const target = Math.max(0, Math.min(resume.position, known - 0.25));
          audio.currentTime = target;
          setPosition(target);
          setPendingResume(null);
          setResumeOpen(false);
        }
        setMediaPosition(known, audio.playbackRate, audio.currentTime);
      },
      onDurationChange: (event: SyntheticEvent<HTMLAudioElement>) => {
        const audio = event.currentTarget;
        setDuration(Number.isFinite(audio.duration) ? audio.duration : 0);
      },
      onTimeUpdate: (event: SyntheticEvent<HTMLAudioElement>) => {
        const audio = event.currentTarget;
        setPosition(audio.currentTime);
        if (Math.abs(audio.currentTime - stored.current.position) >= 1) {
          store({ position: audio.currentTime });
        }
        setMediaPosition(audio.duration, audio.playbackRate, audio.currentTime);
      },
      onLoadStart: () => setStatus(loading),
      onWaiting: () => setStatus({ state: "loading", message: "잠시 버퍼링 중…" }),
      onStalled: () => setStatus({ state: "loading", message: "연결을 기다리는 중…" }),
      onCanPlay: (event: SyntheticEvent<HTMLAudioElement>) => {
        if (event.currentTarget.paused) setStatus({ state: "ready", message: "재생 준비 완료" });
      },
      onPlay: () => setPlaying(true),
      onPlaying: () => setStatus(playingStatus),
      onPause: (event: SyntheticEvent<HTMLAudioElement>) => {
        setPlaying(false);
        setStatus(pausedStatus);
        store({ position: event.currentTarget.currentTime });
      },
      onEnded: () => next(true),
      onError: (event: SyntheticEvent<HTMLAudioElement>) => {
        setPlaying(false);
        const network = event.currentTarget.error?.code === 2;
        setStatus({
          state: "error",
          message: network ? "인터넷 연결을 확인해 주세요." : "곡을 불러오지 못했어요.",
        });
      },
    }),
    [trackId, pendingResume, store, next],
  );

  const player = {
    audioEvents,
    ready,
    tracks,
    track,
    index: clampTrackIndex(index, tracks.length),
    playing,
    mode,
    favoriteOnly,
    favorites,
    position,
    duration,
    status,
    togglePlay,
    select,
    previous,
    next: () => next(false),
    seekTo,
    retry,
    cycleMode,
    toggleFavoriteOnly,
    toggleFavorite,
  };
  return { audioRef: attachAudio, player };
}
