import { checkedServerUrl } from "../config/serverOrigin";
import type { Age14Asset, AvatarAsset, AvatarLayer, AvatarPalette, LayerSlot } from "./catalogue";
import { specialGroupOf, type AvatarExpression, type TapOverlay } from "./composeAge18";
import type { Equipment } from "./equipment";

// The young look of the first seven days of a cycle: its own pieces, matched to the adult ids the
// equipment names, drawn in fifteen slots.

export type AvatarAge = "14" | "18";

const sevenDaysMs = 604_800_000;

export interface AgeCycle {
  cycleStartedAt?: unknown;
  clockOffsetMs?: unknown;
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/** "14" in the first seven days of the cycle; "18" otherwise, and whenever a value is not a number. */
export function avatarAge(cycle: AgeCycle | null | undefined, serverTime: number): AvatarAge {
  const started = cycle?.cycleStartedAt;
  const offset = cycle?.clockOffsetMs;
  if (!isFiniteNumber(started) || !isFiniteNumber(offset) || !isFiniteNumber(serverTime)) {
    return "18";
  }
  return serverTime + offset - started < sevenDaysMs ? "14" : "18";
}

export const age14Slots = [
  "specialBack",
  "accessoryBack",
  "hairBack",
  "baseSkin",
  "eyes",
  "mouth",
  "blush",
  "hairFront",
  "outfitBackmost",
  "specialMiddle",
  "outfitBack",
  "outfitBody",
  "outfitHead",
  "accessoryFront",
  "specialTop",
] as const satisfies readonly LayerSlot[];

/** Equipped id → young piece id, by category; the ids are the server's text, hence maps. */
export const age14Aliases: ReadonlyMap<string, ReadonlyMap<string, string>> = new Map([
  [
    "skin",
    new Map([
      ["base-skin-white", "14-base-skin-white"],
      ["base-skin-tan", "14-base-skin-tan"],
    ]),
  ],
  [
    "outfit",
    new Map([
      ["lavender-casual", "basic-clo"],
      ["onepiece01-coral", "14-clo-coral-onepiece"],
    ]),
  ],
  ["hairStyle", new Map([["0827-05-hair", "0827-05-front-hair"]])],
]);

export const age14Pieces = {
  basicEyes: "14-basic-eyes",
  smileEyes: "14-eyes-smile",
  closeEyes: "14-eyes-close",
  sadEyes: "14-eyes-sad",
  sadMouth: "14-mouse-sad",
  ohMouth: "14-mouse-oh",
  smileMouth: "14-mouse-smile",
} as const;

export const age14DefaultSkin = "/pomizell/avatar-age14/basic-skin.png";

interface Face {
  eyes: string;
  mouth: string | null;
  idleBlink: boolean;
}

export function age14FaceFor(expression: string): Face {
  switch (expression) {
    case "happy":
      return { eyes: age14Pieces.smileEyes, mouth: null, idleBlink: false };
    case "closed":
      return { eyes: age14Pieces.closeEyes, mouth: null, idleBlink: false };
    case "sad":
      return { eyes: age14Pieces.sadEyes, mouth: age14Pieces.sadMouth, idleBlink: false };
    case "talk":
      return { eyes: age14Pieces.basicEyes, mouth: age14Pieces.ohMouth, idleBlink: false };
    default:
      return { eyes: age14Pieces.basicEyes, mouth: null, idleBlink: true };
  }
}

/** The path's address with the palette query; none when the path does not parse. */
export function age14TintedUrl(
  path: string,
  kind: "hair" | "lens",
  id: string,
  palettes: readonly AvatarPalette[],
): string | undefined {
  const palette = palettes.find((candidate) => candidate.kind === kind && candidate.id === id);
  const address = checkedServerUrl(path);
  if (address === undefined) return undefined;
  const url = new URL(address);
  url.searchParams.set("paletteKind", kind);
  url.searchParams.set("paletteId", id);
  url.searchParams.set("paletteRevision", palette?.revision ?? "catalog-v1");
  url.searchParams.set("age14ColorVersion", palette?.age14ColorVersion ?? "4");
  return url.toString();
}

function normalisedName(name: string): string {
  return name.trim().replace(/\s+/g, " ");
}

function standsFor(piece: Age14Asset, category: string, id: string): boolean {
  if (piece.sourceAge18Id === id) return true;
  const source = piece.sourceEquipment[category];
  return Array.isArray(source) ? source.includes(id) : source === id;
}

function newestOf(pieces: readonly Age14Asset[]): Age14Asset | undefined {
  return pieces.reduce<Age14Asset | undefined>(
    (newest, piece) =>
      newest === undefined || piece.publishedAt > newest.publishedAt ? piece : newest,
    undefined,
  );
}

export function resolveAge14Asset(
  pieces: readonly Age14Asset[],
  category: string,
  id: string,
  adult: readonly AvatarAsset[] = [],
): Age14Asset | undefined {
  const alias = age14Aliases.get(category)?.get(id) ?? id;
  const candidates = pieces.filter((piece) => piece.category === category);
  const adultAsset = adult.find((asset) => asset.category === category && asset.id === id);
  const name = normalisedName(adultAsset?.name ?? "");
  if (name !== "") {
    const named = candidates.filter((piece) => normalisedName(piece.name) === name);
    const byName =
      named.find((piece) => piece.id === alias || piece.id === id) ??
      named.find((piece) => standsFor(piece, category, id)) ??
      newestOf(named);
    if (byName) return byName;
  }
  return (
    candidates.find((piece) => piece.id === alias) ??
    candidates.find((piece) => piece.id === id) ??
    candidates.find((piece) => standsFor(piece, category, id))
  );
}

/** The layer that stands as a special piece's back image, and whether it is its accessory back. */
function specialBackOf(
  piece: Age14Asset,
  adult: readonly AvatarAsset[],
): { path: string; fromAccessoryBack: boolean } | undefined {
  if (piece.category !== "special") return undefined;
  if (piece.layers.specialBack !== undefined) {
    return { path: piece.layers.specialBack, fromAccessoryBack: false };
  }
  const back = piece.layers.accessoryBack;
  if (back === undefined || piece.sourceAge18Id === undefined) return undefined;
  const source = adult.find((a) => a.category === "special" && a.id === piece.sourceAge18Id);
  if (source?.layers.specialBack !== undefined && source.layers.accessoryBack === undefined) {
    return { path: back, fromAccessoryBack: true };
  }
  return undefined;
}

export interface Age14Composition {
  layers: AvatarLayer[];
  closedEyesSrc: string | undefined;
  idleBlink: boolean;
}

function isAge14Overlay(
  overlay: TapOverlay,
): overlay is { eyesAssetId: string | null; mouthAssetId: string | null } {
  return "eyesAssetId" in overlay || "mouthAssetId" in overlay;
}

function faceOf(expression: string, overlay: TapOverlay | undefined): Face {
  if (overlay === undefined) return age14FaceFor(expression);
  if (isAge14Overlay(overlay)) {
    return {
      eyes: overlay.eyesAssetId ?? age14Pieces.basicEyes,
      mouth: overlay.mouthAssetId ?? null,
      idleBlink: false,
    };
  }
  const eyes = overlay.eyes ?? "";
  const mouth = overlay.mouth ?? "";
  return {
    eyes: eyes.includes("sad_eyes")
      ? age14Pieces.sadEyes
      : eyes.includes("smile_eyes")
        ? age14Pieces.smileEyes
        : eyes.includes("close_eyes")
          ? age14Pieces.closeEyes
          : age14Pieces.basicEyes,
    mouth: mouth.includes("sad_mouse")
      ? age14Pieces.sadMouth
      : mouth.includes("oh_mouse")
        ? age14Pieces.ohMouth
        : mouth.includes("smile.png")
          ? age14Pieces.smileMouth
          : null,
    idleBlink: false,
  };
}

const tintedEyes = new Set<string>([age14Pieces.basicEyes, age14Pieces.sadEyes]);

export function composeAge14Layers(
  equipment: Equipment,
  pieces: readonly Age14Asset[],
  palettes: readonly AvatarPalette[],
  expression: AvatarExpression | string = "idle",
  overlay?: TapOverlay,
  adult: readonly AvatarAsset[] = [],
): Age14Composition {
  const face = faceOf(expression, overlay);
  const piece = (category: string, id: string) =>
    pieces.find((candidate) => candidate.category === category && candidate.id === id);
  const eyesPiece = piece("eyes", face.eyes) ?? piece("eyes", age14Pieces.basicEyes);
  const mouthPiece = face.mouth === null ? undefined : piece("mouth", face.mouth);

  const resolve = (category: string, id: string) => resolveAge14Asset(pieces, category, id, adult);
  const skin = equipment.skin === "base_skin" ? undefined : resolve("skin", equipment.skin);
  const hair = resolve("hairStyle", equipment.hairStyle) ?? piece("hairStyle", "long-wave");
  const outfit = resolve("outfit", equipment.outfit) ?? piece("outfit", "basic-clo");
  const accessory =
    equipment.hairAccessory === "none"
      ? undefined
      : resolve("hairAccessory", equipment.hairAccessory);
  const blush = equipment.blush === "none" ? undefined : resolve("blush", equipment.blush);
  const specials = equipment.special.flatMap((id) => {
    const found = resolve("special", id);
    return found ? [found] : [];
  });
  const wings = specials.filter((special) => specialGroupOf(special.id) === "wing");
  const phones = specials.filter((special) => specialGroupOf(special.id) === "phone");
  const others = specials.filter((special) => specialGroupOf(special.id) === "other");
  const ordinary = [blush, hair, accessory, ...others, outfit].filter(
    (entry): entry is Age14Asset => entry !== undefined,
  );

  const layers: AvatarLayer[] = [];
  // A path that does not parse leaves its layer out.
  const emit = (slot: LayerSlot, path: string | undefined, fallback?: string) => {
    const src = path === undefined ? undefined : checkedServerUrl(path);
    if (src === undefined) return;
    const fallbackSrc = fallback === undefined ? undefined : checkedServerUrl(fallback);
    layers.push(
      fallbackSrc !== undefined && fallbackSrc !== src ? { slot, src, fallbackSrc } : { slot, src },
    );
  };
  const backs = new Map(specials.map((special) => [special, specialBackOf(special, adult)]));
  const layerOf = (item: Age14Asset, slot: string): string | undefined =>
    slot === "accessoryBack" && backs.get(item)?.fromAccessoryBack ? undefined : item.layers[slot];
  const drawnSlots = age14Slots.filter((slot) => slot !== "specialBack");

  for (const special of specials) {
    const back = backs.get(special);
    if (back) emit("specialBack", back.path);
  }
  for (const slot of drawnSlots) {
    for (const wing of wings) {
      const path = layerOf(wing, slot);
      if (path !== undefined) emit(slot, path);
    }
  }
  for (const slot of drawnSlots) {
    if (slot === "baseSkin") {
      emit(slot, skin?.layers.baseSkin ?? age14DefaultSkin);
    } else if (slot === "eyes") {
      const path = eyesPiece?.layers.eyes;
      if (path !== undefined && eyesPiece && tintedEyes.has(eyesPiece.id)) {
        emit(slot, age14TintedUrl(path, "lens", equipment.lens, palettes), path);
      } else if (path !== undefined) {
        emit(slot, path);
      }
    } else if (slot === "mouth") {
      const path = mouthPiece?.layers.mouth;
      if (path !== undefined) emit(slot, path);
    } else {
      for (const item of ordinary) {
        const path = layerOf(item, slot);
        if (path === undefined) continue;
        if (item === hair)
          emit(slot, age14TintedUrl(path, "hair", equipment.hairColor, palettes), path);
        else emit(slot, path);
      }
      if (slot === "hairBack") {
        for (const phoneSlot of drawnSlots) {
          for (const phone of phones) {
            // Every layer but the special back, also a back image that served as that.
            const path = phone.layers[phoneSlot];
            if (path !== undefined) emit("accessoryBack", path);
          }
        }
      }
    }
  }
  const closedEyes = piece("eyes", age14Pieces.closeEyes)?.layers.eyes;
  return {
    layers,
    closedEyesSrc: closedEyes === undefined ? undefined : checkedServerUrl(closedEyes),
    idleBlink: face.idleBlink,
  };
}
