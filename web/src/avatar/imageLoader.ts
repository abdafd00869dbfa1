import type { AvatarLayer, LayerSlot } from "./catalogue";

// Loading avatar images: one request per address at a time, decoded before first use, with the
// layer fallbacks and the order of urgency. The sets live as long as the page.

const decodedImages = new Set<string>();
const pendingImages = new Map<string, Promise<void>>();
/** Addresses that failed this session; preloading does not ask for them again. */
const failedImages = new Set<string>();

export type ImageLoader = (address: string) => Promise<void>;

export function imageLoadError(address: string): Error {
  return new Error(`아바타 이미지를 불러오지 못했어요: ${address}`);
}

export function isDecoded(address: string): boolean {
  return decodedImages.has(address);
}

export function hasFailed(address: string): boolean {
  return failedImages.has(address);
}

export function loadImage(address: string): Promise<void> {
  if (decodedImages.has(address)) return Promise.resolve();
  const pending = pendingImages.get(address);
  if (pending) return pending;
  const load = new Promise<void>((resolve, reject) => {
    const image = new Image();
    image.decoding = "async";
    image.onload = () => {
      const decoded = typeof image.decode === "function" ? image.decode() : Promise.resolve();
      void decoded
        .catch(() => undefined)
        .then(() => {
          decodedImages.add(address);
          failedImages.delete(address);
          resolve();
        });
    };
    image.onerror = () => {
      failedImages.add(address);
      reject(imageLoadError(address));
    };
    image.src = address;
  }).finally(() => pendingImages.delete(address));
  pendingImages.set(address, load);
  return load;
}

const prioritySlots = new Set<LayerSlot>(["hairBack", "hairFront", "eyes"]);
const essentialSlots = new Set<LayerSlot>(["baseSkin", "eyes", "outfitBody"]);

/** The layer, its fallback in its place, or null for an optional layer that cannot be shown. */
export async function loadLayer(
  layer: AvatarLayer,
  loader: ImageLoader = loadImage,
): Promise<AvatarLayer | null> {
  try {
    await loader(layer.src);
    return layer;
  } catch (error) {
    if (layer.fallbackSrc !== undefined && layer.fallbackSrc !== layer.src) {
      try {
        await loader(layer.fallbackSrc);
        return { slot: layer.slot, src: layer.fallbackSrc };
      } catch {
        // The first error tells which image the picture lacks.
      }
    }
    if (essentialSlots.has(layer.slot)) throw error;
    return null;
  }
}

/** Hair and eyes first, then the rest; the order of the layers is kept. */
export async function loadLayers(
  layers: readonly AvatarLayer[],
  loader: ImageLoader = loadImage,
): Promise<AvatarLayer[]> {
  const results: (AvatarLayer | null)[] = new Array(layers.length).fill(null);
  const loadGroup = (urgent: boolean) =>
    Promise.all(
      layers.map(async (layer, index) => {
        if (prioritySlots.has(layer.slot) !== urgent) return;
        results[index] = await loadLayer(layer, loader);
      }),
    );
  await loadGroup(true);
  await loadGroup(false);
  return results.filter((layer): layer is AvatarLayer => layer !== null);
}

export async function loadPicture(
  layers: readonly AvatarLayer[],
  extra: readonly string[],
  loader: ImageLoader = loadImage,
): Promise<AvatarLayer[]> {
  const loaded = await loadLayers(layers, loader);
  await Promise.all([...new Set(extra)].map((address) => loader(address).catch(() => undefined)));
  return loaded;
}

interface IdleWindow {
  requestIdleCallback?: (callback: () => void, options?: { timeout: number }) => number;
  cancelIdleCallback?: (handle: number) => void;
}

/** Runs the task when the browser is idle, at the latest after 2 s; gives its cancel function. */
export function whenIdle(task: () => void): () => void {
  const idle = globalThis as IdleWindow;
  if (typeof idle.requestIdleCallback === "function") {
    const handle = idle.requestIdleCallback(task, { timeout: 2000 });
    return () => idle.cancelIdleCallback?.(handle);
  }
  const timer = setTimeout(task, 250);
  return () => clearTimeout(timer);
}

export interface PreloadPlan {
  immediate: readonly string[];
  next: readonly string[];
  idle: readonly string[];
}

function wanted(addresses: readonly string[]): string[] {
  return [...new Set(addresses)].filter((address) => address !== "" && !failedImages.has(address));
}

function settleAll(addresses: readonly string[], loader: ImageLoader): Promise<void> {
  // A failure ends the wait early; the other loads go on by themselves.
  return Promise.all(addresses.map((address) => loader(address))).then(
    () => undefined,
    () => undefined,
  );
}

/** Loads the three lists in advance, the idle one two at a time; gives its cancel function. */
export function preloadImages(plan: PreloadPlan, loader: ImageLoader = loadImage): () => void {
  let cancelled = false;
  let cancelIdle: (() => void) | undefined;
  const idle = wanted(plan.idle);
  const loadIdlePair = (): void => {
    if (cancelled || idle.length === 0) return;
    cancelIdle = whenIdle(() => {
      cancelIdle = undefined;
      if (cancelled) return;
      const pair = idle.splice(0, 2).filter((address) => !failedImages.has(address));
      void Promise.all(pair.map((address) => loader(address).catch(() => undefined))).then(
        loadIdlePair,
      );
    });
  };
  void (async () => {
    await settleAll(wanted(plan.immediate), loader);
    if (cancelled) return;
    await settleAll(wanted(plan.next), loader);
    loadIdlePair();
  })();
  return () => {
    cancelled = true;
    cancelIdle?.();
  };
}
