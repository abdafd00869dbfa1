import "./MusicPlayerPanel.css";

import { resolveServerUrl } from "../config/serverOrigin";
import { loadingTwinkle, spin } from "../motion/motions";
import { useSteppedMotion } from "../motion/useSteppedMotion";
import type { BgmCatalogue } from "./bgmCatalogue";
import { formatTrackTime, playbackModeLabels } from "./playback";
import { useBgmPlayer } from "./useBgmPlayer";

export interface MusicPlayerPanelProps {
  catalog: BgmCatalogue;
  /** False while the server's playlist may still arrive (see `useBgmPlayer`). */
  catalogReady?: boolean;
  volume: number;
  visible: boolean;
  onVolume: (volume: number) => void;
  onClose: () => void;
}

function twoDigits(n: number): string {
  return String(n).padStart(2, "0");
}

/** The background-music player and its playlist panel; mounted for the widget's whole life. */
export function MusicPlayerPanel({
  catalog,
  catalogReady = true,
  volume,
  visible,
  onVolume,
  onClose,
}: MusicPlayerPanelProps) {
  const { audioRef, player } = useBgmPlayer({ catalog, catalogReady, volume });
  const { track, tracks, favorites, status } = player;
  const hasTrack = track !== null;
  const currentFavourite = hasTrack && favorites.has(track.id);
  const modeLabel = playbackModeLabels[player.mode];
  // A hidden panel runs no motion: its steps would wake the page for nothing.
  const spinning = useSteppedMotion(visible && player.playing ? spin : null);
  const twinkling = useSteppedMotion(visible && status.state === "loading" ? loadingTwinkle : null);
  const shown = tracks
    .map((entry, at) => ({ entry, at }))
    .filter(({ entry }) => !player.favoriteOnly || favorites.has(entry.id));

  return (
    <section
      className={`pixel-panel playlist-panel${visible ? "" : " is-hidden"}`}
      aria-label="BGM 플레이리스트"
      aria-hidden={!visible}
      inert={!visible}
    >
      <header>
        <strong>♫ BGM PLAYLIST</strong>
        <button
          type="button"
          className="playlist-close"
          aria-label="BGM 창 닫기"
          title="BGM 창 닫기"
          onClick={onClose}
        >
          ×
        </button>
      </header>

      {hasTrack && player.ready && (
        <audio
          ref={audioRef}
          src={resolveServerUrl(track.src)}
          preload="metadata"
          {...player.audioEvents}
        />
      )}

      <div className="now-playing">
        <span
          ref={spinning}
          className={`record${player.playing ? " spinning" : ""}`}
          aria-hidden="true"
        >
          ♪
        </span>
        <div>
          <small>NOW PLAYING</small>
          <strong>{track?.name ?? "등록된 곡이 없어요"}</strong>
        </div>
        <button
          type="button"
          className="current-favorite"
          data-active={String(currentFavourite)}
          aria-label={currentFavourite ? "현재 곡 즐겨찾기 해제" : "현재 곡 즐겨찾기"}
          disabled={!hasTrack}
          onClick={() => track && player.toggleFavorite(track.id)}
        >
          {currentFavourite ? "★" : "☆"}
        </button>
      </div>

      <div ref={twinkling} className="player-status" data-state={status.state} aria-live="polite">
        <span>{status.message}</span>
        {status.state === "error" && (
          <button type="button" onClick={player.retry}>
            재시도
          </button>
        )}
      </div>

      <div className="player-controls">
        <label className="compact-volume">
          VOL
          <input
            type="range"
            min={0}
            max={1}
            step={0.05}
            value={volume}
            aria-label="BGM 볼륨"
            onChange={(event) => onVolume(Number(event.currentTarget.value))}
          />
        </label>
        <button
          type="button"
          className="track-skip"
          aria-label="이전 곡"
          disabled={!hasTrack}
          onClick={player.previous}
        >
          ◀
        </button>
        <button
          type="button"
          className="play"
          aria-label={player.playing ? "일시정지" : "재생"}
          disabled={!hasTrack}
          onClick={player.togglePlay}
        >
          {player.playing ? "Ⅱ" : "▶"}
        </button>
        <button
          type="button"
          className="track-skip"
          aria-label="다음 곡"
          disabled={!hasTrack}
          onClick={player.next}
        >
          ▶
        </button>
        <button
          type="button"
          className="playback-mode"
          data-mode={player.mode}
          aria-label={`재생 모드 ${modeLabel}. 눌러서 변경`}
          title="전체 → 한 곡 반복 → 랜덤"
          disabled={!hasTrack}
          onClick={player.cycleMode}
        >
          {modeLabel}
        </button>
      </div>

      <div className="progress-bar">
        <span>{formatTrackTime(player.position)}</span>
        <input
          type="range"
          min={0}
          max={player.duration}
          step={0.1}
          value={Math.min(player.position, player.duration)}
          aria-label="노래 재생 구간"
          disabled={!hasTrack || player.duration === 0}
          onChange={(event) => player.seekTo(Number(event.currentTarget.value))}
        />
        <span>{formatTrackTime(player.duration)}</span>
      </div>

      <div className="playlist-tools">
        <button
          type="button"
          data-active={String(player.favoriteOnly)}
          aria-pressed={player.favoriteOnly}
          onClick={player.toggleFavoriteOnly}
        >
          ★ 즐겨찾기만
        </button>
        <span>{favorites.size}곡</span>
      </div>

      <ol className="track-list">
        {shown.map(({ entry, at }) => {
          const active = at === player.index;
          const favourite = favorites.has(entry.id);
          return (
            <li key={entry.id} data-active={String(active)}>
              <button type="button" className="track-select" onClick={() => player.select(at)}>
                <span>{twoDigits(at + 1)}</span>
                <b>{entry.name}</b>
              </button>
              <button
                type="button"
                className="favorite-toggle"
                data-active={String(favourite)}
                aria-label={`${entry.name}${favourite ? " 즐겨찾기 해제" : " 즐겨찾기"}`}
                onClick={() => player.toggleFavorite(entry.id)}
              >
                {favourite ? "★" : "☆"}
              </button>
            </li>
          );
        })}
        {player.favoriteOnly && shown.length === 0 && (
          <li className="playlist-empty">즐겨찾기한 곡이 아직 없어요.</li>
        )}
      </ol>
    </section>
  );
}
