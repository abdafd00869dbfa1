import { readStoredJson, writeStoredJson } from "../storage/storedJson";

// The scene catalogue: strict validation (one bad entry refuses the whole), its stored copy, the
// built-in catalogue and the choice of image by the time of day.

export type TimeOfDay = "morning" | "sunset" | "night";

export interface BackgroundEntry {
  id: string;
  sources: Record<TimeOfDay, string>;
}

export interface BackgroundCatalogue {
  revision: string;
  backgrounds: BackgroundEntry[];
}

export const backgroundCatalogueStorageKey = "pomizell:desktop:background-catalog:v1";

const revisionPattern = /^[A-Za-z0-9._-]{1,1024}$/;
const idPattern = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;
const pathPattern = /^\/pomizell\/(?:rooms|backgrounds)\/[a-zA-Z0-9/_-]+\.(?:png|webp)$/;
const maxBackgrounds = 200;
const times: readonly TimeOfDay[] = ["morning", "sunset", "night"];

const sharedFolder = "bg-20260906153204233-9f0d08ed-279e-4461-9657-69517d68d1e8";
const newerFolder = "bg-20260906153548818-ea54f777-704b-4273-a976-9d7013813cf1";
const inNewerFolder = new Set([
  "street",
  "dessert-shop",
  "neighborhood-bakery",
  "spaceship",
  "bus-stop",
  "basketball-court",
  "hamburger-shop",
]);

const builtInSceneIds = [
  "room",
  "street",
  "ballroom",
  "forest",
  "sea",
  "flower-field",
  "classroom",
  "tennis-court",
  "palace-garden",
  "dessert-shop",
  "lake",
  "building",
  "convenience-store",
  "retro-arcade",
  "concert-stage",
  "matsuri",
  "amusement-park",
  "airport",
  "subway",
  "cherry-blossom-road",
  "playground",
  "coin-karaoke",
  "central-park",
  "aquarium",
  "skyline-observatory",
  "shooting-studio",
  "rainy-neon-alley",
  "hanok-courtyard",
  "candy-dessert-hill",
  "trumpet-creeper-wall",
  "school-yard",
  "subway-station",
  "palace-corridor",
  "princess-chamber",
  "japanese-country-veranda",
  "underwater",
  "broadcast-studio",
  "romantic-fantasy-dress-shop",
  "y2k-clothing-store",
  "y2k-neon-street",
  "coin-laundry",
  "neighborhood-bakery",
  "pc-bang",
  "school-corridor",
  "monochrome-chessboard",
  "spaceship",
  "bus-stop",
  "basketball-court",
  "hamburger-shop",
] as const;

function builtInEntry(id: string): BackgroundEntry {
  if (id === "room") {
    return {
      id,
      sources: {
        morning: "/pomizell/rooms/room-morning.png",
        sunset: "/pomizell/rooms/room-sunset.png",
        night: "/pomizell/rooms/room-night.png",
      },
    };
  }
  const folder = `/pomizell/backgrounds/r2/${inNewerFolder.has(id) ? newerFolder : sharedFolder}/${id}`;
  return {
    id,
    sources: {
      morning: `${folder}/morning.webp`,
      sunset: `${folder}/sunset.webp`,
      night: `${folder}/night.webp`,
    },
  };
}

export const fallbackBackgroundCatalogue: BackgroundCatalogue = {
  revision: `desktop-fallback-${newerFolder}`,
  backgrounds: builtInSceneIds.map(builtInEntry),
};

type Fields = Record<string, unknown>;

function isFields(value: unknown): value is Fields {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

export function isBackgroundImagePath(value: unknown): value is string {
  return (
    typeof value === "string" &&
    value.length <= 240 &&
    pathPattern.test(value) &&
    !value.includes("..") &&
    !value.includes("//")
  );
}

function parseEntry(value: unknown, seen: Set<string>): BackgroundEntry | null {
  if (!isFields(value)) return null;
  const { id, sources } = value;
  if (typeof id !== "string" || id.length > 64 || !idPattern.test(id) || seen.has(id)) return null;
  if (!isFields(sources)) return null;
  const [morning, sunset, night] = times.map((time) => sources[time]);
  if (!isBackgroundImagePath(morning) || !isBackgroundImagePath(sunset)) return null;
  if (!isBackgroundImagePath(night)) return null;
  seen.add(id);
  return { id, sources: { morning, sunset, night } };
}

/** The catalogue with only its known keys, or null when any rule fails. */
export function parseBackgroundCatalogue(value: unknown): BackgroundCatalogue | null {
  if (!isFields(value)) return null;
  const { revision, backgrounds } = value;
  if (typeof revision !== "string" || !revisionPattern.test(revision)) return null;
  if (!Array.isArray(backgrounds) || backgrounds.length < 1) return null;
  if (backgrounds.length > maxBackgrounds) return null;
  const seen = new Set<string>();
  const entries: BackgroundEntry[] = [];
  for (const candidate of backgrounds) {
    const entry = parseEntry(candidate, seen);
    if (entry === null) return null;
    entries.push(entry);
  }
  if (!seen.has("room")) return null;
  return { revision, backgrounds: entries };
}

export function loadBackgroundCatalogue(storage?: Storage): BackgroundCatalogue {
  const stored = readStoredJson(backgroundCatalogueStorageKey, storage);
  if (stored.state !== "read") return fallbackBackgroundCatalogue;
  return parseBackgroundCatalogue(stored.value) ?? fallbackBackgroundCatalogue;
}

/** Keeps the catalogue for later starts; a full or unavailable storage keeps it for this session. */
export function saveBackgroundCatalogue(catalogue: BackgroundCatalogue, storage?: Storage): void {
  writeStoredJson(backgroundCatalogueStorageKey, catalogue, storage);
}

export function isKnownBackground(
  id: unknown,
  catalogue: BackgroundCatalogue = fallbackBackgroundCatalogue,
): id is string {
  return typeof id === "string" && catalogue.backgrounds.some((entry) => entry.id === id);
}

/** The light by the local hour: morning 6-17, sunset 18-19, night 20-5. */
export function timeOfDay(time: number = Date.now()): TimeOfDay {
  const hour = new Date(time).getHours();
  if (hour >= 6 && hour < 18) return "morning";
  if (hour >= 18 && hour < 20) return "sunset";
  return "night";
}

export function backgroundImageFor(
  id: string,
  time: number = Date.now(),
  catalogue: BackgroundCatalogue = fallbackBackgroundCatalogue,
): string {
  const entry =
    catalogue.backgrounds.find((candidate) => candidate.id === id) ??
    catalogue.backgrounds.find((candidate) => candidate.id === "room") ??
    builtInEntry("room");
  return entry.sources[timeOfDay(time)];
}
