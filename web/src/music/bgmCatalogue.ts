export interface BgmTrack {
  id: string;
  name: string;
  src: string;
  sortOrder: number;
}

export interface BgmCatalogue {
  playbackMode: string;
  revision: string;
  tracks: BgmTrack[];
}

function fallbackTrack(n: number): BgmTrack {
  return { id: `bgm-0${n}`, name: `BGM 0${n}`, src: `/pomizell/audio/bgm-0${n}.mp3`, sortOrder: n };
}

/** The built-in playlist, played until the server's playlist answers with a valid track. */
export const fallbackBgmCatalogue: BgmCatalogue = {
  playbackMode: "random",
  revision: "desktop-fallback",
  tracks: [1, 2, 3, 4].map(fallbackTrack),
};

const maxTracks = 500;

function text(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

function isPlayableSource(src: string): boolean {
  if (src.startsWith("https://") || src.startsWith("http://")) {
    try {
      new URL(src);
      return true;
    } catch {
      return false;
    }
  }
  return src.startsWith("/") && !src.startsWith("//");
}

function readTrack(value: unknown, index: number): BgmTrack | null {
  if (value === null || typeof value !== "object") return null;
  const track = value as Record<string, unknown>;
  const id = text(track.id);
  const name = text(track.name);
  const src = text(track.src);
  if (!id || name === null || !src || !isPlayableSource(src)) return null;
  const sortOrder =
    typeof track.sortOrder === "number" && Number.isFinite(track.sortOrder)
      ? track.sortOrder
      : index + 1;
  return { id, name, src, sortOrder };
}

/**
 * The server's playlist, read track by track: entries without a text id, name and a playable
 * source are dropped, and so are repeated ids. No valid track left gives null (the built-in
 * catalogue stays).
 */
export function readBgmCatalogue(answer: unknown): BgmCatalogue | null {
  if (answer === null || typeof answer !== "object" || Array.isArray(answer)) return null;
  const value = answer as Record<string, unknown>;
  if (!Array.isArray(value.tracks)) return null;
  const seen = new Set<string>();
  const tracks: BgmTrack[] = [];
  for (const [index, entry] of value.tracks.slice(0, maxTracks).entries()) {
    const track = readTrack(entry, index);
    if (!track || seen.has(track.id)) continue;
    seen.add(track.id);
    tracks.push(track);
  }
  if (tracks.length === 0) return null;
  return {
    playbackMode: text(value.playbackMode) ?? "",
    revision: text(value.revision) ?? "",
    tracks,
  };
}
