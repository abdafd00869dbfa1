import type { AvatarAsset, AvatarPalette } from "./catalogue";

// What the mascot wears, as the game reports it, normalised; the ids drawn without a catalogue.

export interface Equipment {
  skin: string;
  blush: string;
  hairStyle: string;
  hairColor: string;
  hairAccessory: string;
  special: string[];
  bubbleGum: string;
  outfit: string;
  lens: string;
}

export const defaultEquipment: Readonly<Equipment> = Object.freeze({
  skin: "base_skin",
  blush: "blush4",
  hairStyle: "long-wave",
  hairColor: "cocoa",
  hairAccessory: "none",
  special: [],
  bubbleGum: "none",
  outfit: "basic-clo",
  lens: "plum",
});

export const builtInAvatarIds = {
  skin: ["base_skin"],
  hairStyle: [
    "long-wave",
    "twin-tail",
    "straight",
    "bob",
    "half-up",
    "braids",
    "bob-short",
    "cute-half-up",
    "low-twin-tail",
    "pony-tail",
    "high-twin-tail",
    "pixie",
  ],
  hairColor: [
    "cocoa",
    "black",
    "white",
    "blonde",
    "pink",
    "lavender",
    "silver",
    "red-brown",
    "blue",
    "mint",
  ],
  lens: ["plum", "black", "amber", "blue", "green", "gray", "pink", "violet", "red", "aqua"],
  blush: [
    "none",
    "soft",
    "stripe",
    "blush1",
    "blush2",
    "blush3",
    "blush4",
    "blush5",
    "blush6",
    "blush7",
    "blush8",
  ],
  hairAccessory: [
    "none",
    "pink-oval",
    "star",
    "heart",
    "bow",
    "butterfly",
    "daisy",
    "pearl",
    "moon",
    "rabbit-ears",
    "cat-ears",
    "bear-ears",
    "bonnet",
    "headdress",
    "maid-lace",
    "flower-wreath",
  ],
  outfit: [
    "basic-clo",
    "pink-y2k",
    "sky-onepiece",
    "navy-sailor",
    "maid",
    "lolita-rose",
    "lolita-lavender",
    "lolita-midnight",
    "alice",
    "cream-academy",
    "moonlight-nightdress",
    "pink-ballet",
    "black-pink-punk",
    "rose-flower-dress",
    "lavender-mini",
    "monochic",
    "strawberry-cafe",
    "sky-tennis",
  ],
} as const satisfies Record<string, readonly string[]>;

export type BuiltInCategory = keyof typeof builtInAvatarIds;

export function isBuiltInId(category: BuiltInCategory, id: string): boolean {
  return (builtInAvatarIds[category] as readonly string[]).includes(id);
}

/** Lower-case kebab form: letters a-z and digits in groups joined by single hyphens. */
export const kebabIdPattern = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;

/** Ids that are special items however the game reports them. */
const movedAccessories = new Set(["ending-23", "ending-28"]);
const bubbleGumId = "ending-28";
const maxSpecials = 3;

/** The special item that a reported hair accessory stands for, if any. */
export function movedAccessoryOf(hairAccessory: string): string | undefined {
  return movedAccessories.has(hairAccessory) ? hairAccessory : undefined;
}

function textOr(value: unknown, fallback: string): string {
  return typeof value === "string" ? value : fallback;
}

export function normalizeEquipment(value: unknown): Equipment {
  const fields =
    value !== null && typeof value === "object" && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : {};
  const accessory = textOr(fields.hairAccessory, "none");
  const moved = movedAccessoryOf(accessory);
  const listed = Array.isArray(fields.special)
    ? fields.special.filter(
        (entry): entry is string => typeof entry === "string" && kebabIdPattern.test(entry),
      )
    : [];
  const gum = fields.bubbleGum === bubbleGumId ? [bubbleGumId] : [];
  const special = [...new Set([...listed, ...gum, ...(moved ? [moved] : [])])].slice(
    0,
    maxSpecials,
  );
  return {
    skin: textOr(fields.skin, defaultEquipment.skin),
    blush: textOr(fields.blush, defaultEquipment.blush),
    hairStyle: textOr(fields.hairStyle, defaultEquipment.hairStyle),
    hairColor: textOr(fields.hairColor, defaultEquipment.hairColor),
    hairAccessory: moved ? "none" : accessory,
    special,
    bubbleGum: special.includes(bubbleGumId) ? bubbleGumId : "none",
    outfit: textOr(fields.outfit, defaultEquipment.outfit),
    lens: textOr(fields.lens, defaultEquipment.lens),
  };
}

export function equipmentKey(equipment: Equipment): string {
  return [
    equipment.skin ?? "base_skin",
    equipment.outfit,
    equipment.hairStyle,
    equipment.hairColor,
    equipment.hairAccessory,
    equipment.special.join("\u001e"),
    equipment.bubbleGum,
    equipment.lens,
    equipment.blush,
  ].join("\u001f");
}

/** The special ids that are drawn: the list, then the bubble gum, each once. */
export function wornSpecials(equipment: Equipment): string[] {
  const gum = equipment.bubbleGum === bubbleGumId ? [bubbleGumId] : [];
  return [...new Set([...equipment.special, ...gum])];
}

export function hasUnknownEquipment(
  equipment: Equipment,
  assets: readonly AvatarAsset[],
  palettes: readonly AvatarPalette[],
): boolean {
  const inCatalogue = (category: string, id: string) =>
    assets.some((asset) => asset.category === category && asset.id === id);
  const known = (category: BuiltInCategory, id: string) =>
    isBuiltInId(category, id) || inCatalogue(category, id);
  const paletteKnown = (kind: "hair" | "lens", id: string) =>
    isBuiltInId(kind === "hair" ? "hairColor" : "lens", id) ||
    palettes.some((palette) => palette.kind === kind && palette.id === id);
  const accessory = equipment.hairAccessory === bubbleGumId ? "none" : equipment.hairAccessory;
  return (
    !known("skin", equipment.skin ?? "base_skin") ||
    !known("hairStyle", equipment.hairStyle) ||
    !paletteKnown("hair", equipment.hairColor) ||
    !paletteKnown("lens", equipment.lens) ||
    !known("blush", equipment.blush) ||
    !known("outfit", equipment.outfit) ||
    !known("hairAccessory", accessory) ||
    wornSpecials(equipment).some(
      (id) => !inCatalogue("special", id) && !inCatalogue("hairAccessory", id),
    )
  );
}
