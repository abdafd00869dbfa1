import { checkedServerUrl } from "../config/serverOrigin";

// The avatar catalogue as the composition reads it, normalised when it arrives: entries without a
// text id or category are dropped, missing maps become empty, a name that is not text becomes "".

export type LayerSlot =
  | "specialBack"
  | "accessoryBack"
  | "hairBack"
  | "baseSkin"
  | "eyes"
  | "mouth"
  | "blush"
  | "hairFront"
  | "outfitBackmost"
  | "specialMiddle"
  | "outfitBack"
  | "outfitBody"
  | "outfitHead"
  | "accessoryFront"
  | "specialFront"
  | "specialTop";

/** Image paths by layer slot; a path is absolute or relative to the server origin. */
export type LayerPaths = Partial<Record<string, string>>;

export interface AvatarAsset {
  id: string;
  category: string;
  name: string;
  publishedAt: number;
  revision?: string;
  layers: LayerPaths;
  hairColorRenderVersion?: string;
}

export interface AvatarPalette {
  id: string;
  kind: string;
  name: string;
  publishedAt: number;
  revision?: string;
  /** Pre-tinted images the server holds: style id → slot → present. */
  files: Record<string, Record<string, boolean>>;
  hairRenderVersion?: string;
  age14ColorVersion?: string;
}

export interface Age14Asset {
  id: string;
  category: string;
  name: string;
  publishedAt: number;
  layers: LayerPaths;
  sourceAge18Id?: string;
  sourceEquipment: Record<string, string | string[]>;
}

export interface AvatarCatalogue {
  assets: AvatarAsset[];
  palettes: AvatarPalette[];
  age14Assets: Age14Asset[];
}

/** One image of a composed picture. */
export interface AvatarLayer {
  slot: LayerSlot;
  src: string;
  fallbackSrc?: string;
}

export const emptyAvatarCatalogue: AvatarCatalogue = Object.freeze({
  assets: [],
  palettes: [],
  age14Assets: [],
}) as AvatarCatalogue;

type Fields = Record<string, unknown>;

function isFields(value: unknown): value is Fields {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function textOr(value: unknown, fallback: string): string {
  return typeof value === "string" ? value : fallback;
}

function optionalText(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function timeOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

function entriesOf(value: unknown): [string, unknown][] {
  return isFields(value) ? Object.entries(value) : [];
}

/**
 * An empty map keyed by the server's text. Without a prototype, a slot, style or category named
 * "constructor" or "__proto__" is an ordinary key, and a lookup of one that is absent finds nothing.
 */
function serverKeyed<T>(): Record<string, T> {
  return Object.create(null) as Record<string, T>;
}

/** The image paths by slot; a path that does not parse as an address is dropped with its slot. */
function layerPaths(value: unknown): LayerPaths {
  const paths = serverKeyed<string>();
  for (const [slot, path] of entriesOf(value)) {
    if (typeof path === "string" && path !== "" && checkedServerUrl(path) !== undefined) {
      paths[slot] = path;
    }
  }
  return paths;
}

function paletteFiles(value: unknown): AvatarPalette["files"] {
  const files = serverKeyed<Record<string, boolean>>();
  for (const [style, slots] of entriesOf(value)) {
    const marks = serverKeyed<boolean>();
    for (const [slot, mark] of entriesOf(slots)) if (typeof mark === "boolean") marks[slot] = mark;
    files[style] = marks;
  }
  return files;
}

function sourceEquipment(value: unknown): Age14Asset["sourceEquipment"] {
  const sources = serverKeyed<string | string[]>();
  for (const [category, ids] of entriesOf(value)) {
    if (typeof ids === "string") sources[category] = ids;
    else if (Array.isArray(ids)) sources[category] = ids.filter((id) => typeof id === "string");
  }
  return sources;
}

function listOf<T>(value: unknown, read: (fields: Fields, id: string, category: string) => T): T[] {
  if (!Array.isArray(value)) return [];
  const kept: T[] = [];
  for (const entry of value) {
    if (!isFields(entry)) continue;
    if (typeof entry.id !== "string" || typeof entry.category !== "string") continue;
    kept.push(read(entry, entry.id, entry.category));
  }
  return kept;
}

function withOptional<T extends object>(record: T, extra: Record<string, string | undefined>): T {
  const present = Object.entries(extra).filter(([, value]) => value !== undefined);
  return { ...record, ...Object.fromEntries(present) };
}

export function normalizeAvatarAssets(value: unknown): AvatarAsset[] {
  return listOf(value, (fields, id, category) =>
    withOptional<AvatarAsset>(
      {
        id,
        category,
        name: textOr(fields.name, ""),
        publishedAt: timeOf(fields.publishedAt),
        layers: layerPaths(fields.layers),
      },
      {
        revision: optionalText(fields.revision),
        hairColorRenderVersion: optionalText(fields.hairColorRenderVersion),
      },
    ),
  );
}

/** Palettes carry their category as `kind`. */
export function normalizeAvatarPalettes(value: unknown): AvatarPalette[] {
  const withCategory = Array.isArray(value)
    ? value.map((entry: unknown) => (isFields(entry) ? { ...entry, category: entry.kind } : entry))
    : [];
  return listOf(withCategory, (fields, id, kind) =>
    withOptional<AvatarPalette>(
      {
        id,
        kind,
        name: textOr(fields.name, ""),
        publishedAt: timeOf(fields.publishedAt),
        files: paletteFiles(fields.files),
      },
      {
        revision: optionalText(fields.revision),
        hairRenderVersion: optionalText(fields.hairRenderVersion),
        age14ColorVersion: optionalText(fields.age14ColorVersion),
      },
    ),
  );
}

export function normalizeAge14Assets(value: unknown): Age14Asset[] {
  return listOf(value, (fields, id, category) =>
    withOptional<Age14Asset>(
      {
        id,
        category,
        name: textOr(fields.name, ""),
        publishedAt: timeOf(fields.publishedAt),
        layers: layerPaths(fields.layers),
        sourceEquipment: sourceEquipment(fields.sourceEquipment),
      },
      { sourceAge18Id: optionalText(fields.sourceAge18Id) },
    ),
  );
}

/** The three server lists as the composition can use them. */
export function normalizeAvatarCatalogue(answer: {
  assets: unknown;
  palettes: unknown;
  age14Assets: unknown;
}): AvatarCatalogue {
  return {
    assets: normalizeAvatarAssets(answer.assets),
    palettes: normalizeAvatarPalettes(answer.palettes),
    age14Assets: normalizeAge14Assets(answer.age14Assets),
  };
}
