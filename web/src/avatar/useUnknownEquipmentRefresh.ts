import { useEffect, useRef } from "react";
import type { AvatarAsset, AvatarPalette } from "./catalogue";
import { equipmentKey, hasUnknownEquipment, type Equipment } from "./equipment";

/**
 * Asks for a fresh catalogue once per equipment key when the mascot wears an item that neither
 * the built-in ids nor the catalogue know. `requestImmediate` is the catalogue poller's: a refused
 * request (false) is not counted, so the next change tries again.
 */
export function useUnknownEquipmentRefresh(
  equipment: Equipment,
  assets: readonly AvatarAsset[],
  palettes: readonly AvatarPalette[],
  requestImmediate: () => boolean,
): void {
  const refreshed = useRef(new Set<string>());
  const request = useRef(requestImmediate);
  useEffect(() => {
    request.current = requestImmediate;
  });
  const key = equipmentKey(equipment);
  useEffect(() => {
    if (!hasUnknownEquipment(equipment, assets, palettes)) return;
    if (refreshed.current.has(key)) return;
    if (request.current()) refreshed.current.add(key);
  }, [equipment, key, assets, palettes]);
}
