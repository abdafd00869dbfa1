import { checkedServerUrl, resolveServerUrl } from "../config/serverOrigin";
import type { Age14Asset, AvatarAsset, AvatarLayer, AvatarPalette } from "./catalogue";
import {
  age14TintedUrl,
  composeAge14Layers,
  type Age14Composition,
  type AvatarAge,
} from "./composeAge14";
import {
  age18ExpressionImages,
  age18Expressions,
  composeAge18Layers,
  type AvatarExpression,
  type ExpressionOverlay,
  type TapOverlay,
} from "./composeAge18";
import type { Equipment } from "./equipment";

// One picture as the avatar view holds it, its identity, and which images it wants in advance.

export interface AvatarPicture {
  age: AvatarAge;
  layers: AvatarLayer[];
  overlay: TapOverlay;
  closedEyesSrc: string | undefined;
  shouldBlink: boolean;
  dataExpression: string;
}

export interface PictureInputs {
  equipped: Equipment;
  assets: readonly AvatarAsset[];
  palettes: readonly AvatarPalette[];
  age14Assets: readonly Age14Asset[];
  age: AvatarAge;
  expression: AvatarExpression;
  expressionOverlay?: TapOverlay;
}

/** The last complete picture of each age, kept for the life of the page. */
export const lastGoodPictures = new Map<AvatarAge, AvatarPicture>();

export function desiredPicture(
  inputs: PictureInputs,
  young: Age14Composition,
  adultLayers: AvatarLayer[],
): AvatarPicture {
  const { age, expression, expressionOverlay } = inputs;
  const shouldBlink =
    age === "14" ? young.idleBlink : expression === "idle" && expressionOverlay === undefined;
  return {
    age,
    layers: age === "14" ? young.layers : adultLayers,
    overlay: expressionOverlay ?? age18Expressions[expression] ?? {},
    closedEyesSrc:
      age === "14" ? young.closedEyesSrc : resolveServerUrl(age18ExpressionImages.closeEyes),
    shouldBlink,
    dataExpression: shouldBlink ? "idle" : expressionOverlay ? "custom" : expression,
  };
}

/** The overlay as drawn at age 18: only adult overlays have images. */
export function adultOverlayOf(picture: AvatarPicture): ExpressionOverlay {
  return picture.age === "18" && !("eyesAssetId" in picture.overlay) ? picture.overlay : {};
}

export function pictureKey(picture: AvatarPicture): string {
  const overlay = picture.overlay as ExpressionOverlay;
  return JSON.stringify([
    picture.age,
    picture.layers.map((layer) => [layer.slot, layer.src, layer.fallbackSrc ?? ""]),
    overlay.eyes ?? "",
    overlay.mouth ?? "",
    overlay.lensMask ?? "",
    overlay.hideDefaultEyes ?? false,
    picture.closedEyesSrc ?? "",
    picture.shouldBlink,
    picture.dataExpression,
  ]);
}

export function isCompletePicture(picture: { layers: readonly AvatarLayer[] }): boolean {
  const slots = new Set(picture.layers.map((layer) => layer.slot));
  return (
    slots.has("baseSkin") &&
    slots.has("eyes") &&
    slots.has("outfitBody") &&
    (slots.has("hairBack") || slots.has("hairFront"))
  );
}

/** Images a load waits for beside the layers: the blink and, at age 18, the overlay's. */
export function extraImagesOf(picture: AvatarPicture): string[] {
  const overlay = adultOverlayOf(picture);
  const extra = picture.shouldBlink && picture.closedEyesSrc ? [picture.closedEyesSrc] : [];
  for (const path of [overlay.eyes, overlay.mouth, overlay.lensMask]) {
    const address = path === undefined ? undefined : checkedServerUrl(path);
    if (address !== undefined) extra.push(address);
  }
  return extra;
}

function faceImages(composition: Age14Composition): string[] {
  const face = composition.layers
    .filter((layer) => layer.slot === "eyes" || layer.slot === "mouth")
    .map((layer) => layer.src);
  return composition.closedEyesSrc ? [...face, composition.closedEyesSrc] : face;
}

type Wear = (equipment: Equipment, id: string) => Equipment;

// Keyed by the server's category text, so a map: "constructor" or "toString" finds nothing.
const wornByCategory: ReadonlyMap<string, Wear> = new Map<string, Wear>([
  ["skin", (equipment, skin) => ({ ...equipment, skin })],
  ["hairStyle", (equipment, hairStyle) => ({ ...equipment, hairStyle })],
  ["blush", (equipment, blush) => ({ ...equipment, blush })],
  ["outfit", (equipment, outfit) => ({ ...equipment, outfit })],
  ["hairAccessory", (equipment, hairAccessory) => ({ ...equipment, hairAccessory })],
  ["special", (equipment, id) => ({ ...equipment, special: [id], bubbleGum: "none" })],
]);

/**
 * The addresses each catalogue item would be drawn from, were it worn with the rest of the
 * equipment (hair in the current colour, specials with their render version); expression eyes
 * and mouths as they are.
 */
function adultItemImages(inputs: PictureInputs): string[] {
  const { equipped, assets, palettes } = inputs;
  const shown = new Set(composeAge18Layers(equipped, assets, palettes).map((layer) => layer.src));
  return assets.flatMap((asset) => {
    const wear = wornByCategory.get(asset.category);
    if (wear) {
      return composeAge18Layers(wear(equipped, asset.id), assets, palettes)
        .map((layer) => layer.src)
        .filter((src) => !shown.has(src));
    }
    const face =
      asset.category === "eyes" || asset.category === "mouth"
        ? asset.layers[asset.category]
        : undefined;
    const address = face === undefined ? undefined : checkedServerUrl(face);
    return address === undefined ? [] : [address];
  });
}

const tintedYoungEyes = new Set(["14-basic-eyes", "14-eyes-sad"]);

/** Young pieces as drawn: hair in the current colour, the basic and sad eyes in the lens colour. */
function youngItemImages(inputs: PictureInputs): string[] {
  const { equipped, palettes } = inputs;
  return inputs.age14Assets.flatMap((piece) =>
    Object.entries(piece.layers).flatMap(([slot, path]) => {
      if (path === undefined) return [];
      const address =
        piece.category === "hairStyle"
          ? age14TintedUrl(path, "hair", equipped.hairColor, palettes)
          : piece.category === "eyes" && slot === "eyes" && tintedYoungEyes.has(piece.id)
            ? age14TintedUrl(path, "lens", equipped.lens, palettes)
            : checkedServerUrl(path);
      return address === undefined ? [] : [address];
    }),
  );
}

export function preloadPlanFor(inputs: PictureInputs) {
  if (inputs.age === "14") {
    const compose = (expression: AvatarExpression) =>
      composeAge14Layers(
        inputs.equipped,
        inputs.age14Assets,
        inputs.palettes,
        expression,
        undefined,
        inputs.assets,
      );
    return {
      immediate: [...faceImages(compose("closed")), ...faceImages(compose("happy"))],
      next: faceImages(compose("sad")),
      idle: [...faceImages(compose("talk")), ...youngItemImages(inputs)],
    };
  }
  const image = (path: string) => resolveServerUrl(path);
  const faces = age18ExpressionImages;
  return {
    immediate: [faces.closeEyes, faces.smileEyes, faces.smile].map(image),
    next: [faces.sadEyes, faces.sadLensMask, faces.sadMouth].map(image),
    idle: [image(faces.ohMouth), ...adultItemImages(inputs)],
  };
}
