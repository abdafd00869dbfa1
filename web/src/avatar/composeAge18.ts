import { checkedServerUrl, serverOrigin } from "../config/serverOrigin";
import type { AvatarAsset, AvatarLayer, AvatarPalette, LayerSlot } from "./catalogue";
import { isBuiltInId, movedAccessoryOf, wornSpecials, type Equipment } from "./equipment";

// The adult picture: a stack of same-size images in a fixed order, from the equipment, the
// catalogue's items and its colour palettes, with the static image set where the catalogue is
// silent.

export const age18Root = "/pomizell/avatar-v2/age18";
const expressionFolder = `${age18Root}/expressions`;

export const age18ExpressionImages = {
  smileEyes: `${expressionFolder}/smile_eyes.png`,
  closeEyes: `${expressionFolder}/close_eyes.png`,
  sadEyes: `${expressionFolder}/sad_eyes.png`,
  sadLensMask: `${expressionFolder}/sad_lens_mask.png`,
  smile: `${expressionFolder}/smile.png`,
  ohMouth: `${expressionFolder}/oh_mouse.png`,
  sadMouth: `${expressionFolder}/sad_mouse.png`,
} as const;

/** What a face change draws over the adult picture; paths are resolved when drawn. */
export interface ExpressionOverlay {
  eyes?: string;
  lensMask?: string;
  mouth?: string;
  hideDefaultEyes?: boolean;
}

/** A tap's face at age 14: the eye and mouth pieces to use. */
export interface Age14Overlay {
  eyesAssetId: string | null;
  mouthAssetId: string | null;
}

export type TapOverlay = ExpressionOverlay | Age14Overlay;

export type AvatarExpression = "idle" | "happy" | "closed" | "sad" | "talk";

const images = age18ExpressionImages;

export const age18Expressions: Readonly<Record<AvatarExpression, ExpressionOverlay>> = {
  idle: {},
  happy: { mouth: images.smile },
  closed: { eyes: images.closeEyes, hideDefaultEyes: true },
  sad: {
    eyes: images.sadEyes,
    lensMask: images.sadLensMask,
    mouth: images.sadMouth,
    hideDefaultEyes: true,
  },
  talk: { mouth: images.ohMouth },
};

const hairColourFolders: Record<string, string> = {
  cocoa: "cocoa-brown",
  black: "soft-black",
  white: "pearl-white",
  blonde: "peach-blonde",
  pink: "rose-pink",
  lavender: "lilac-purple",
  silver: "moonlight-silver",
  "red-brown": "berry-wine",
  blue: "midnight-navy",
  mint: "peach-coral",
};

const lensFolders: Record<string, string> = {
  plum: "purple",
  black: "black",
  amber: "amber",
  blue: "blue",
  green: "green",
  gray: "light-brown",
  pink: "pink",
  violet: "purple",
  red: "red",
  aqua: "sky",
};

const blushFolders: Record<string, string> = {
  none: "none",
  soft: "soft-pink",
  stripe: "shy2",
  ...Object.fromEntries(
    Array.from({ length: 8 }, (_, index) => [`blush${index + 1}`, `blush${index + 1}`]),
  ),
};

const accessoryFolders: Record<string, string> = {
  none: "none",
  "pink-oval": "pink-oval",
  star: "gold-star",
  heart: "pink-heart",
  bow: "lavender-bow",
  butterfly: "blue-butterfly",
  daisy: "daisy",
  pearl: "pearl-barrette",
  moon: "crescent-moon",
  "rabbit-ears": "bunny-ears",
  "cat-ears": "cat-ears",
  "bear-ears": "bear-ears",
  bonnet: "pink-bonnet",
  headdress: "lavender-headdress",
  "maid-lace": "maid-lace",
  "flower-wreath": "flower-wreath",
};

const earFolders = new Set(["bunny-ears", "cat-ears", "bear-ears"]);
const customColourPattern = /^custom-[a-z0-9]+(?:-[a-z0-9]+)*$/;
export const defaultHairFolder = "cocoa-brown";
export const defaultLensFolder = "purple";

function tableOwn(table: Record<string, string>, id: string): string | undefined {
  return Object.hasOwn(table, id) ? table[id] : undefined;
}

/** A colour id's folder: the table's, its own for a "custom-" id, else the default. */
function colourFolder(table: Record<string, string>, id: string, fallback: string): string {
  return tableOwn(table, id) ?? (customColourPattern.test(id) ? id : fallback);
}

export const hairColourFolder = (id: string) =>
  colourFolder(hairColourFolders, id, defaultHairFolder);
export const lensFolder = (id: string) => colourFolder(lensFolders, id, defaultLensFolder);

export const staticImages = {
  skin: `${age18Root}/base_skin.png`,
  eyes: (folder: string) => `${age18Root}/eyes/default/${folder}/eyes.png`,
  hair: (style: string, colour: string, file: "hair_back.png" | "hair_front.png") =>
    `${age18Root}/hair/${style}/${colour}/${file}`,
  blush: (folder: string) => `${age18Root}/blush/${folder}/blush.png`,
  outfit: (id: string) => `${age18Root}/outfits/${id}/outfit_body.png`,
  accessory: (folder: string, file: "accessory_back.png" | "accessory_front.png") =>
    `${age18Root}/accessories/${folder}/${file}`,
};

/** The path's address with the query keys set; none when the path does not parse. */
function withQuery(path: string, keys: Record<string, string>): string | undefined {
  const address = checkedServerUrl(path);
  if (address === undefined) return undefined;
  const url = new URL(address);
  for (const [key, value] of Object.entries(keys)) url.searchParams.set(key, value);
  return url.toString();
}

export function paletteImageUrl(
  palette: AvatarPalette,
  styleId: string,
  slot: "hairBack" | "hairFront" | "eyes",
  styleRevision?: string,
): string {
  const query = new URLSearchParams({
    kind: palette.kind,
    id: palette.id,
    styleId,
    slot,
    revision: palette.revision ?? "",
  });
  if (palette.kind === "hair") {
    query.set("renderVersion", palette.hairRenderVersion ?? "7");
    query.set("sourceRevision", styleRevision ?? "static");
  }
  return `${serverOrigin}/api/pomizell/avatar-palettes/file?${query.toString()}`;
}

const specialImage = (path: string) => withQuery(path, { specialRenderVersion: "2" });

function isWingId(id: string): boolean {
  if (!id.endsWith("-spac")) return false;
  const stem = id.slice(0, -"-spac".length);
  const stripped = stem.replace(/[-_]?\d+$/, "");
  return (stripped === "" ? stem : stripped) === "wing";
}

export function specialGroupOf(id: string): "wing" | "phone" | "other" {
  if (isWingId(id)) return "wing";
  return id.startsWith("phone-") ? "phone" : "other";
}

function catalogueEntry(assets: readonly AvatarAsset[], category: string, id: string) {
  return assets.find((asset) => asset.category === category && asset.id === id);
}

class LayerList {
  readonly layers: AvatarLayer[] = [];
  /** Appends the layer; a path that is absent or does not parse leaves it out. */
  emit(slot: LayerSlot, path: string | undefined, fallback?: string): void {
    const src = path === undefined ? undefined : checkedServerUrl(path);
    if (src === undefined) return;
    const fallbackSrc = fallback === undefined ? undefined : checkedServerUrl(fallback);
    this.layers.push(
      fallbackSrc !== undefined && fallbackSrc !== src ? { slot, src, fallbackSrc } : { slot, src },
    );
  }
}

interface HairSources {
  style: AvatarAsset | undefined;
  styleFolder: string;
  plain: boolean;
  palette: AvatarPalette | undefined;
  colourFolder: string;
  /** The static image's folder when the colour's own may not exist. */
  safeColourFolder: string;
}

function hairLayer(
  list: LayerList,
  hair: HairSources,
  slot: "hairBack" | "hairFront",
  file: "hair_back.png" | "hair_front.png",
): void {
  const { style, palette } = hair;
  const own = style?.layers[slot];
  const staticImage = hair.plain
    ? staticImages.hair(hair.styleFolder, hair.colourFolder, file)
    : undefined;
  const safeStatic = hair.plain
    ? staticImages.hair(hair.styleFolder, hair.safeColourFolder, file)
    : undefined;
  let path: string | undefined;
  if (palette && (palette.files[hair.styleFolder]?.[slot] === true || own !== undefined)) {
    path = paletteImageUrl(palette, hair.styleFolder, slot, style?.revision);
  } else if (own !== undefined) {
    path = withQuery(own, {
      hairColor: hair.colourFolder,
      hairRenderVersion: style?.hairColorRenderVersion ?? "3",
    });
  } else if (!palette) {
    path = staticImage;
  }
  list.emit(slot, path, own ?? safeStatic);
}

export function composeAge18Layers(
  equipment: Equipment,
  assets: readonly AvatarAsset[] = [],
  palettes: readonly AvatarPalette[] = [],
): AvatarLayer[] {
  const entry = (category: string, id: string) => catalogueEntry(assets, category, id);
  const style = entry("hairStyle", equipment.hairStyle);
  const skin = entry("skin", equipment.skin);
  const blush = entry("blush", equipment.blush);
  const outfit = entry("outfit", equipment.outfit);

  const moved = movedAccessoryOf(equipment.hairAccessory);
  const accessoryId = moved ? "none" : equipment.hairAccessory;
  const accessory = entry("hairAccessory", accessoryId);

  const specialIds = [...new Set([...wornSpecials(equipment), ...(moved ? [moved] : [])])];
  const specials = specialIds.flatMap((id) => {
    const found = entry("special", id) ?? entry("hairAccessory", id);
    return found ? [{ id, asset: found, group: specialGroupOf(id) }] : [];
  });
  const inGroup = (group: "wing" | "phone" | "other") =>
    specials.filter((special) => special.group === group).map((special) => special.asset);
  const wings = inGroup("wing");
  const phones = inGroup("phone");
  const others = inGroup("other");

  const hairPalette = palettes.find((p) => p.kind === "hair" && p.id === equipment.hairColor);
  const lensPalette = palettes.find((p) => p.kind === "lens" && p.id === equipment.lens);

  const styleBuiltIn = isBuiltInId("hairStyle", equipment.hairStyle);
  const colour = hairColourFolder(equipment.hairColor);
  const hair: HairSources = {
    style,
    styleFolder: style || styleBuiltIn ? equipment.hairStyle : "long-wave",
    plain: !style || styleBuiltIn,
    palette: hairPalette,
    colourFolder: colour,
    safeColourFolder: tableOwn(hairColourFolders, equipment.hairColor) ?? defaultHairFolder,
  };
  const lens = lensFolder(equipment.lens);
  const blushFolder = blush ? equipment.blush : (tableOwn(blushFolders, equipment.blush) ?? "none");
  const outfitFolder =
    outfit || isBuiltInId("outfit", equipment.outfit) ? equipment.outfit : "basic-clo";
  const accessoryBuiltIn = isBuiltInId("hairAccessory", accessoryId);
  const accessoryFolder =
    accessory && !accessoryBuiltIn
      ? accessoryId
      : (tableOwn(accessoryFolders, accessoryId) ?? "none");
  const accessoryPlain = !accessory || accessoryBuiltIn;

  const list = new LayerList();
  const emitSpecial = (slot: LayerSlot, path: string | undefined) =>
    list.emit(slot, path === undefined ? undefined : specialImage(path));

  for (const { asset } of specials) emitSpecial("specialBack", asset.layers.specialBack);
  for (const wing of wings) {
    emitSpecial("accessoryBack", wing.layers.accessoryBack);
    emitSpecial("specialMiddle", wing.layers.specialMiddle);
    emitSpecial("specialFront", wing.layers.accessoryFront);
    emitSpecial("specialTop", wing.layers.specialTop);
  }
  for (const other of others) emitSpecial("accessoryBack", other.layers.accessoryBack);
  list.emit(
    "accessoryBack",
    accessory?.layers.accessoryBack ??
      (earFolders.has(accessoryFolder)
        ? staticImages.accessory(accessoryFolder, "accessory_back.png")
        : undefined),
  );
  hairLayer(list, hair, "hairBack", "hair_back.png");
  for (const phone of phones) {
    for (const slot of ["accessoryBack", "specialMiddle", "accessoryFront", "specialTop"]) {
      emitSpecial("accessoryBack", phone.layers[slot]);
    }
  }
  list.emit("baseSkin", skin?.layers.baseSkin ?? staticImages.skin);
  const lensPaletteImage =
    lensPalette?.files.default?.eyes === true
      ? paletteImageUrl(lensPalette, "default", "eyes")
      : undefined;
  const lensFallback =
    lensPalette || tableOwn(lensFolders, equipment.lens) === undefined
      ? staticImages.eyes(defaultLensFolder)
      : undefined;
  list.emit("eyes", lensPaletteImage ?? staticImages.eyes(lens), lensFallback);
  list.emit(
    "blush",
    blush?.layers.blush ?? (blushFolder !== "none" ? staticImages.blush(blushFolder) : undefined),
  );
  hairLayer(list, hair, "hairFront", "hair_front.png");
  list.emit("outfitBackmost", outfit?.layers.outfitBackmost);
  for (const other of others) emitSpecial("specialMiddle", other.layers.specialMiddle);
  list.emit("outfitBack", outfit?.layers.outfitBack);
  list.emit("outfitBody", outfit?.layers.outfitBody ?? staticImages.outfit(outfitFolder));
  list.emit("outfitHead", outfit?.layers.outfitHead);
  for (const other of others) emitSpecial("specialFront", other.layers.accessoryFront);
  list.emit(
    "accessoryFront",
    accessory?.layers.accessoryFront ??
      (accessoryPlain && accessoryFolder !== "none"
        ? staticImages.accessory(accessoryFolder, "accessory_front.png")
        : undefined),
  );
  for (const other of others) emitSpecial("specialTop", other.layers.specialTop);
  return list.layers;
}

export function pickRandom<T>(list: readonly T[], random: () => number): T | undefined {
  return list[Math.min(list.length - 1, Math.max(0, Math.floor(random() * list.length)))];
}

export function randomTapExpression(
  {
    age,
    assets,
    age14Assets,
  }: {
    age: "14" | "18";
    assets: readonly AvatarAsset[];
    age14Assets: readonly { id: string; category: string; layers: Record<string, unknown> }[];
  },
  random: () => number = Math.random,
): TapOverlay {
  if (age === "14") {
    const eyes = [null, ...age14Assets.filter((a) => a.category === "eyes" && a.layers.eyes)];
    const mouths = [null, ...age14Assets.filter((a) => a.category === "mouth" && a.layers.mouth)];
    return {
      eyesAssetId: pickRandom(eyes, random)?.id ?? null,
      mouthAssetId: pickRandom(mouths, random)?.id ?? null,
    };
  }
  const eyeChoices: ExpressionOverlay[] = [
    {},
    { eyes: images.smileEyes, hideDefaultEyes: true },
    { eyes: images.closeEyes, hideDefaultEyes: true },
    { eyes: images.sadEyes, lensMask: images.sadLensMask, hideDefaultEyes: true },
    ...assets.flatMap((asset) => {
      const eyes = asset.category === "eyes" ? asset.layers.eyes : undefined;
      if (eyes === undefined) return [];
      return [
        asset.id === "sad-eyes"
          ? { eyes, lensMask: images.sadLensMask, hideDefaultEyes: true }
          : { eyes, hideDefaultEyes: true },
      ];
    }),
  ];
  const mouthChoices: (string | undefined)[] = [
    undefined,
    images.smile,
    images.ohMouth,
    images.sadMouth,
    ...assets.flatMap((asset) =>
      asset.category === "mouth" && asset.layers.mouth !== undefined ? [asset.layers.mouth] : [],
    ),
  ];
  const eyes = pickRandom(eyeChoices, random) ?? {};
  const mouth = pickRandom(mouthChoices, random);
  return mouth === undefined ? { ...eyes } : { ...eyes, mouth };
}
