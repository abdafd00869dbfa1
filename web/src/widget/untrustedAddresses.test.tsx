// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import fc from "fast-check";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Avatar } from "../avatar/Avatar";
import { lastGoodPictures, preloadPlanFor } from "../avatar/avatarPicture";
import {
  normalizeAvatarCatalogue,
  type Age14Asset,
  type AvatarAsset,
  type AvatarPalette,
} from "../avatar/catalogue";
import { age14Slots, composeAge14Layers } from "../avatar/composeAge14";
import { composeAge18Layers, randomTapExpression } from "../avatar/composeAge18";
import { defaultEquipment, type Equipment } from "../avatar/equipment";
import type { BackgroundCatalogue } from "../scene/backgroundCatalogue";
import { SceneBackground } from "../scene/SceneBackground";

// Whatever the server puts into an image address, drawing the mascot and the scene never throws:
// an address that does not parse is left out with its layer.

const address = fc.oneof(
  fc.constantFrom(
    "https://[bad",
    "http://[::1",
    "//[bad",
    "https://",
    "http://a b/c.png",
    "https://example.com:99999/a.png",
    "javascript:alert(1)",
    "/pomizell/ok.png",
    "",
  ),
  fc.webUrl(),
  fc.string(),
);

const layers = fc.dictionary(fc.constantFrom(...age14Slots), address, {
  maxKeys: age14Slots.length,
});

const worn: Equipment = {
  ...defaultEquipment,
  skin: "skin-x",
  hairStyle: "style-x",
  blush: "blush-x",
  outfit: "outfit-x",
  hairAccessory: "accessory-x",
  special: ["wing-spac", "phone-x", "star-x"],
  hairColor: "custom-x",
  lens: "lens-x",
};

const adultItems: [string, string][] = [
  ["skin", "skin-x"],
  ["hairStyle", "style-x"],
  ["blush", "blush-x"],
  ["outfit", "outfit-x"],
  ["hairAccessory", "accessory-x"],
  ["special", "wing-spac"],
  ["special", "phone-x"],
  ["special", "star-x"],
  ["eyes", "sad-eyes"],
  ["mouth", "mouth-x"],
];
const youngItems: [string, string][] = [
  ...adultItems,
  ["hairStyle", "long-wave"],
  ["outfit", "basic-clo"],
  ...["14-basic-eyes", "14-eyes-smile", "14-eyes-close", "14-eyes-sad"].map(
    (id): [string, string] => ["eyes", id],
  ),
  ...["14-mouse-sad", "14-mouse-oh", "14-mouse-smile"].map((id): [string, string] => ["mouth", id]),
];

const catalogue = fc.record({
  assets: fc.tuple(...adultItems.map(() => layers)).map((all) =>
    all.map((itemLayers, i): AvatarAsset => ({
      id: adultItems[i]![1],
      category: adultItems[i]![0],
      name: adultItems[i]![1],
      publishedAt: 0,
      layers: itemLayers,
    })),
  ),
  age14Assets: fc.tuple(...youngItems.map(() => layers)).map((all) =>
    all.map((itemLayers, i): Age14Asset => ({
      id: youngItems[i]![1],
      category: youngItems[i]![0],
      name: youngItems[i]![1],
      publishedAt: 0,
      layers: itemLayers,
      sourceEquipment: {},
      sourceAge18Id: youngItems[i]![1],
    })),
  ),
  palettes: fc.tuple(fc.string(), fc.string()).map(([revision, version]): AvatarPalette[] => [
    {
      id: "custom-x",
      kind: "hair",
      name: "hair",
      publishedAt: 0,
      revision,
      hairRenderVersion: version,
      files: { "style-x": { hairBack: true, hairFront: true } },
    },
    {
      id: "lens-x",
      kind: "lens",
      name: "lens",
      publishedAt: 0,
      revision,
      files: { default: { eyes: true } },
    },
  ]),
});

const overlay = fc.record(
  { eyes: address, mouth: address, lensMask: address, hideDefaultEyes: fc.boolean() },
  { requiredKeys: [] },
);

afterEach(() => {
  cleanup();
  lastGoodPictures.clear();
});

describe("untrusted image addresses", () => {
  it("never make the avatar throw, at either age, raw or as the catalogue poll keeps them", () => {
    fc.assert(
      fc.property(catalogue, overlay, fc.boolean(), (raw, tapOverlay, normalise) => {
        const lists = normalise ? normalizeAvatarCatalogue(raw) : raw;
        // Pictures as the view keeps them once loaded, so their layers and overlays are drawn.
        const adultLayers = composeAge18Layers(worn, lists.assets, lists.palettes);
        lastGoodPictures.set("18", {
          age: "18",
          layers: adultLayers,
          overlay: tapOverlay,
          closedEyesSrc: undefined,
          shouldBlink: false,
          dataExpression: "custom",
        });
        const young = composeAge14Layers(worn, lists.age14Assets, lists.palettes, "sad");
        lastGoodPictures.set("14", {
          age: "14",
          layers: young.layers,
          overlay: {},
          closedEyesSrc: young.closedEyesSrc,
          shouldBlink: young.idleBlink,
          dataExpression: "sad",
        });
        for (const age of ["18", "14"] as const) {
          const tap = randomTapExpression({ age, ...lists }, () => 0.99);
          preloadPlanFor({ equipped: worn, ...lists, age, expression: "idle" });
          const { unmount } = render(
            <Avatar equipped={worn} {...lists} age={age} expressionOverlay={tap} />,
          );
          unmount();
        }
        for (const layer of [...adultLayers, ...young.layers]) {
          expect(() => new URL(layer.src)).not.toThrow();
        }
      }),
      { numRuns: 25 },
    );
  }, 30_000);

  it("drops an address that does not parse with its layer, and draws the rest", () => {
    const assets: AvatarAsset[] = [
      {
        id: "outfit-x",
        category: "outfit",
        name: "",
        publishedAt: 0,
        layers: { outfitBody: "https://[bad", outfitHead: "/pomizell/head.png" },
      },
    ];
    const drawn = composeAge18Layers({ ...defaultEquipment, outfit: "outfit-x" }, assets, []);
    expect(drawn.map((layer) => layer.slot)).toEqual([
      "hairBack",
      "baseSkin",
      "eyes",
      "blush",
      "hairFront",
      "outfitHead",
    ]);
    const kept = normalizeAvatarCatalogue({ assets, palettes: [], age14Assets: [] });
    expect(kept.assets[0]?.layers).toEqual({ outfitHead: "/pomizell/head.png" });
  });

  it("never make the scene throw; an address that does not parse draws no image", () => {
    const logged = vi.spyOn(console, "error");
    fc.assert(
      fc.property(address, address, address, fc.integer({ min: 0, max: 86_400_000 }), (...all) => {
        const [morning, sunset, night, time] = all;
        const scenes: BackgroundCatalogue = {
          revision: "r1",
          backgrounds: [{ id: "room", sources: { morning, sunset, night } }],
        };
        const { container, unmount } = render(
          <SceneBackground backgroundId="room" catalog={scenes} serverNow={time} />,
        );
        const image = container.querySelector("img");
        if (image) expect(() => new URL(image.src)).not.toThrow();
        unmount();
      }),
      { numRuns: 100 },
    );
    expect(logged).not.toHaveBeenCalled();
    logged.mockRestore();
  });
});
