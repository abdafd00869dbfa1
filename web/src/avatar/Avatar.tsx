import { useEffect, useMemo, useRef, useState } from "react";
import { checkedServerUrl } from "../config/serverOrigin";
import { eyesBlink } from "../motion/motions";
import { useSteppedMotion } from "../motion/useSteppedMotion";
import type { Age14Asset, AvatarAsset, AvatarLayer, AvatarPalette } from "./catalogue";
import { composeAge14Layers, type AvatarAge } from "./composeAge14";
import { composeAge18Layers, type AvatarExpression, type TapOverlay } from "./composeAge18";
import type { Equipment } from "./equipment";
import {
  adultOverlayOf,
  desiredPicture,
  extraImagesOf,
  isCompletePicture,
  lastGoodPictures,
  pictureKey,
  preloadPlanFor,
  type AvatarPicture,
} from "./avatarPicture";
import { isDecoded, loadPicture, preloadImages } from "./imageLoader";
import { SadLensCanvas } from "./SadLensCanvas";
import "./avatar.css";

// Avatar — props: `equipped` (Equipment), `assets`, `palettes`, `age14Assets` (the catalogue
// lists), `age` ("14" or "18"), `expression` (default "idle"), `expressionOverlay` (a tap's
// overlay, optional) and `onClick`. Shows the last complete picture until the next one has
// loaded; a change of age hides it until the new age's picture is ready. A picture that has never
// loaded draws no images: it is invisible, and its loader alone asks for each address.

export const missingLayersText = "필수 아바타 레이어가 부족합니다.";
export const avatarRetryDelayMs = 1500;
const attempts = 3;

export interface AvatarProps {
  equipped: Equipment;
  assets: readonly AvatarAsset[];
  palettes: readonly AvatarPalette[];
  age14Assets: readonly Age14Asset[];
  age: AvatarAge;
  expression?: AvatarExpression;
  expressionOverlay?: TapOverlay;
  onClick?: () => void;
}

interface Shown {
  picture: AvatarPicture;
  readyKey: string | null;
}

function initialShown(age: AvatarAge, desired: AvatarPicture): Shown {
  const last = lastGoodPictures.get(age);
  return last
    ? { picture: last, readyKey: pictureKey(last) }
    : { picture: desired, readyKey: null };
}

/** The picture as loaded: its layers after fallbacks, the blink only with its image in hand. */
function loadedPicture(desired: AvatarPicture, layers: AvatarLayer[]): AvatarPicture {
  const closed = desired.closedEyesSrc;
  return {
    ...desired,
    layers,
    closedEyesSrc: closed !== undefined && isDecoded(closed) ? closed : undefined,
  };
}

function usePictureLoading(desired: AvatarPicture, setShown: (shown: Shown) => void): void {
  const requests = useRef(0);
  const latestDesired = useRef(desired);
  useEffect(() => {
    latestDesired.current = desired;
  });
  const key = pictureKey(desired);
  useEffect(() => {
    const desired = latestDesired.current;
    const request = ++requests.current;
    const latest = () => request === requests.current;
    let retry: ReturnType<typeof setTimeout> | undefined;
    if (!isCompletePicture(desired)) return undefined;
    const attempt = (left: number) => {
      loadPicture(desired.layers, extraImagesOf(desired))
        .then((layers) => {
          if (!latest()) return;
          const loaded = loadedPicture(desired, layers);
          if (!isCompletePicture(loaded)) throw new Error(missingLayersText);
          lastGoodPictures.set(loaded.age, loaded);
          setShown({ picture: loaded, readyKey: pictureKey(loaded) });
        })
        .catch(() => {
          if (latest() && left > 1) retry = setTimeout(() => attempt(left - 1), avatarRetryDelayMs);
        });
    };
    attempt(attempts);
    return () => {
      requests.current += 1;
      if (retry !== undefined) clearTimeout(retry);
    };
  }, [key, setShown]);
}

function usePreloading(props: AvatarProps, shown: AvatarPicture, ready: boolean): void {
  const { equipped, assets, palettes, age14Assets } = props;
  const plan = useMemo(
    () =>
      preloadPlanFor({
        equipped,
        assets,
        palettes,
        age14Assets,
        age: shown.age,
        expression: "idle",
      }),
    [equipped, assets, palettes, age14Assets, shown.age],
  );
  const latestPlan = useRef(plan);
  useEffect(() => {
    latestPlan.current = plan;
  });
  const planKey = JSON.stringify(plan);
  useEffect(() => (ready ? preloadImages(latestPlan.current) : undefined), [ready, planKey]);
}

function LayerImage({ className, src }: { className: string; src: string }) {
  return <img className={className} src={src} alt="" draggable={false} />;
}

function Layers({ picture }: { picture: AvatarPicture }) {
  const overlay = adultOverlayOf(picture);
  const adult = picture.age === "18";
  // An overlay image whose address does not parse is left out, as a layer's would be.
  const checked = (path: string | undefined) =>
    path === undefined ? undefined : checkedServerUrl(path);
  const overlayEyes = checked(overlay.eyes);
  const overlayMask = checked(overlay.lensMask);
  const overlayMouth = checked(overlay.mouth);
  const blinkSrc = picture.shouldBlink ? picture.closedEyesSrc : undefined;
  const elements = picture.layers.map((layer) => {
    const hidden = layer.slot === "eyes" && adult && overlay.hideDefaultEyes === true;
    const image = (
      <LayerImage
        key={`${layer.slot}|${layer.src}`}
        className={`avatar-layer avatar-${layer.slot}${hidden ? " is-hidden-eyes" : ""}`}
        src={layer.src}
      />
    );
    if (layer.slot !== "eyes") return [image];
    return [
      image,
      blinkSrc !== undefined && (
        <LayerImage
          key={`blink|${blinkSrc}`}
          className="avatar-layer expression-eyes blink-eyes"
          src={blinkSrc}
        />
      ),
      adult && overlayEyes !== undefined && (
        <img
          key={`overlay-eyes|${overlay.eyes}`}
          className="avatar-layer expression-eyes"
          src={overlayEyes}
          alt=""
          draggable={false}
        />
      ),
      adult && overlayMask !== undefined && (
        <SadLensCanvas key="sad-lens" eyesSrc={layer.src} maskSrc={overlayMask} />
      ),
    ];
  });
  return (
    <>
      {elements.flat()}
      {adult && overlayMouth !== undefined && (
        <img
          key={`overlay-mouth|${overlay.mouth}`}
          className="avatar-layer expression-mouth"
          src={overlayMouth}
          alt=""
          draggable={false}
        />
      )}
    </>
  );
}

export function Avatar(props: AvatarProps) {
  const { equipped, assets, palettes, age14Assets, age, expressionOverlay, onClick } = props;
  const expression = props.expression ?? "idle";
  const young = useMemo(
    () =>
      composeAge14Layers(equipped, age14Assets, palettes, expression, expressionOverlay, assets),
    [equipped, age14Assets, palettes, expression, expressionOverlay, assets],
  );
  const adultLayers = useMemo(
    () => composeAge18Layers(equipped, assets, palettes),
    [equipped, assets, palettes],
  );
  const desired = useMemo(
    () =>
      desiredPicture(
        { equipped, assets, palettes, age14Assets, age, expression, expressionOverlay },
        young,
        adultLayers,
      ),
    [
      equipped,
      assets,
      palettes,
      age14Assets,
      age,
      expression,
      expressionOverlay,
      young,
      adultLayers,
    ],
  );
  const [shown, setShown] = useState<Shown>(() => initialShown(age, desired));
  usePictureLoading(desired, setShown);
  const picture = shown.picture;
  const ready = shown.readyKey === pictureKey(picture) && picture.age === age;
  usePreloading(props, picture, ready);
  const blinking = picture.shouldBlink && picture.closedEyesSrc !== undefined;
  const drawn = shown.readyKey !== null;
  const blinks = useSteppedMotion(
    drawn && blinking && picture.dataExpression === "idle" ? eyesBlink : null,
  );

  return (
    <button
      type="button"
      className="avatar"
      data-expression={picture.dataExpression}
      data-age={picture.age}
      data-ready={String(ready)}
      data-blink={String(blinking)}
      aria-label="포미에게 말 걸기"
      onClick={onClick}
    >
      <span className="avatar-shadow" />
      <span ref={blinks} className="avatar-canvas" data-ready={String(ready)}>
        {drawn && <Layers picture={picture} />}
      </span>
    </button>
  );
}
