// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, it, vi } from "vitest";
import type { AvatarAsset } from "./catalogue";
import { defaultEquipment, type Equipment } from "./equipment";
import { useUnknownEquipmentRefresh } from "./useUnknownEquipmentRefresh";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

it("asks once per unknown equipment key, and again after a refused request", async () => {
  const answers = [false, true, true];
  const requestImmediate = vi.fn(() => answers.shift() ?? true);
  function Probe({ equipment, assets }: { equipment: Equipment; assets: AvatarAsset[] }) {
    useUnknownEquipmentRefresh(equipment, assets, [], requestImmediate);
    return null;
  }
  const root = createRoot(document.createElement("div"));
  const draw = (equipment: Equipment, assets: AvatarAsset[] = []) =>
    act(async () => root.render(<Probe equipment={equipment} assets={assets} />));
  const coat = { ...defaultEquipment, outfit: "coat" };

  await draw(defaultEquipment);
  expect(requestImmediate).toHaveBeenCalledTimes(0);
  await draw(coat); // refused: not counted
  await draw({ ...coat }, []); // a new equipment object of the same key tries again
  expect(requestImmediate).toHaveBeenCalledTimes(2);
  await draw(coat, [{ id: "hat", category: "outfit", name: "", publishedAt: 0, layers: {} }]);
  expect(requestImmediate).toHaveBeenCalledTimes(2);
  await draw({ ...defaultEquipment, outfit: "cape" });
  expect(requestImmediate).toHaveBeenCalledTimes(3);
  await act(async () => root.unmount());
});
