import { describe, expect, it } from "vitest";
import { serverOrigin } from "../config/serverOrigin";
import type { AvatarAsset, AvatarLayer, AvatarPalette } from "./catalogue";
import { composeAge18Layers, pickRandom, randomTapExpression } from "./composeAge18";
import { defaultEquipment, type Equipment } from "./equipment";

const root = `${serverOrigin}/pomizell/avatar-v2/age18`;
const wearing = (change: Partial<Equipment>): Equipment => ({ ...defaultEquipment, ...change });
const asset = (
  category: string,
  id: string,
  layers: Record<string, string>,
  extra: Partial<AvatarAsset> = {},
): AvatarAsset => ({ id, category, name: id, publishedAt: 0, layers, ...extra });
const palette = (kind: string, id: string, extra: Partial<AvatarPalette> = {}): AvatarPalette => ({
  id,
  kind,
  name: id,
  publishedAt: 0,
  revision: "p1",
  files: {},
  ...extra,
});
const srcOf = (layers: AvatarLayer[], slot: string) =>
  layers.filter((layer) => layer.slot === slot).map((layer) => layer.src);
const query = (address: string) => Object.fromEntries(new URL(address).searchParams);

describe("composeAge18Layers", () => {
  it("draws the default look from the static images in six layers", () => {
    expect(composeAge18Layers(defaultEquipment)).toEqual([
      { slot: "hairBack", src: `${root}/hair/long-wave/cocoa-brown/hair_back.png` },
      { slot: "baseSkin", src: `${root}/base_skin.png` },
      { slot: "eyes", src: `${root}/eyes/default/purple/eyes.png` },
      { slot: "blush", src: `${root}/blush/blush4/blush.png` },
      { slot: "hairFront", src: `${root}/hair/long-wave/cocoa-brown/hair_front.png` },
      { slot: "outfitBody", src: `${root}/outfits/basic-clo/outfit_body.png` },
    ]);
  });

  it.each([
    [
      "hair colour mint",
      { hairColor: "mint" },
      "hairBack",
      `${root}/hair/long-wave/peach-coral/hair_back.png`,
    ],
    ["lens gray", { lens: "gray" }, "eyes", `${root}/eyes/default/light-brown/eyes.png`],
    ["lens violet", { lens: "violet" }, "eyes", `${root}/eyes/default/purple/eyes.png`],
    ["blush soft", { blush: "soft" }, "blush", `${root}/blush/soft-pink/blush.png`],
    ["blush stripe", { blush: "stripe" }, "blush", `${root}/blush/shy2/blush.png`],
    [
      "hair style pixie",
      { hairStyle: "pixie" },
      "hairFront",
      `${root}/hair/pixie/cocoa-brown/hair_front.png`,
    ],
    [
      "an unknown hair style",
      { hairStyle: "mohawk" },
      "hairBack",
      `${root}/hair/long-wave/cocoa-brown/hair_back.png`,
    ],
    ["outfit maid", { outfit: "maid" }, "outfitBody", `${root}/outfits/maid/outfit_body.png`],
    [
      "an unknown outfit",
      { outfit: "coat" },
      "outfitBody",
      `${root}/outfits/basic-clo/outfit_body.png`,
    ],
    [
      "a unknown colour",
      { hairColor: "teal" },
      "hairBack",
      `${root}/hair/long-wave/cocoa-brown/hair_back.png`,
    ],
  ])("maps %s to its folder", (_name, change, slot, src) => {
    expect(srcOf(composeAge18Layers(wearing(change)), slot)).toEqual([src]);
  });

  it.each([
    ["none", { blush: "none" }],
    ["an unknown id", { blush: "blush9" }],
  ])("draws no blush for %s", (_name, change) => {
    expect(srcOf(composeAge18Layers(wearing(change)), "blush")).toEqual([]);
  });

  it("draws ears at the back and the front, other built-in accessories only at the front", () => {
    const ears = composeAge18Layers(wearing({ hairAccessory: "rabbit-ears" }));
    expect(srcOf(ears, "accessoryBack")).toEqual([
      `${root}/accessories/bunny-ears/accessory_back.png`,
    ]);
    expect(srcOf(ears, "accessoryFront")).toEqual([
      `${root}/accessories/bunny-ears/accessory_front.png`,
    ]);
    const star = composeAge18Layers(wearing({ hairAccessory: "star" }));
    expect(srcOf(star, "accessoryBack")).toEqual([]);
    expect(srcOf(star, "accessoryFront")).toEqual([
      `${root}/accessories/gold-star/accessory_front.png`,
    ]);
  });

  it("gives a custom colour without palette its own folder, with the default folder behind it", () => {
    const layers = composeAge18Layers(
      wearing({ hairColor: "custom-sky-blue", lens: "custom-rose" }),
    );
    expect(layers.find((layer) => layer.slot === "hairBack")).toEqual({
      slot: "hairBack",
      src: `${root}/hair/long-wave/custom-sky-blue/hair_back.png`,
      fallbackSrc: `${root}/hair/long-wave/cocoa-brown/hair_back.png`,
    });
    expect(layers.find((layer) => layer.slot === "eyes")).toEqual({
      slot: "eyes",
      src: `${root}/eyes/default/custom-rose/eyes.png`,
      fallbackSrc: `${root}/eyes/default/purple/eyes.png`,
    });
  });

  it("asks for a marked hair palette image with every query key, the static image behind it", () => {
    const hair = palette("hair", "custom-sky", { files: { "long-wave": { hairBack: true } } });
    const layers = composeAge18Layers(wearing({ hairColor: "custom-sky" }), [], [hair]);
    const back = layers.find((layer) => layer.slot === "hairBack")!;
    expect(back.src.startsWith(`${serverOrigin}/api/pomizell/avatar-palettes/file?`)).toBe(true);
    expect(new URL(back.src).search).toBe(
      "?kind=hair&id=custom-sky&styleId=long-wave&slot=hairBack&revision=p1&renderVersion=7&sourceRevision=static",
    );
    expect(back.fallbackSrc).toBe(`${root}/hair/long-wave/cocoa-brown/hair_back.png`);
    // The palette does not mark the front slot: no front hair at all.
    expect(srcOf(layers, "hairFront")).toEqual([]);
  });

  it.each([
    ["marks only the back", { hairBack: true }, ["hairBack"]],
    ["marks only the front", { hairFront: true }, ["hairFront"]],
    ["marks both", { hairBack: true, hairFront: true }, ["hairBack", "hairFront"]],
    ["marks the front false", { hairBack: true, hairFront: false }, ["hairBack"]],
    ["marks nothing", {}, []],
  ])("draws the hair of a palette that %s only in the slots it marks", (_name, marks, slots) => {
    const hair = palette("hair", "pink", { files: { "long-wave": marks } });
    const layers = composeAge18Layers(wearing({ hairColor: "pink" }), [], [hair]);
    const hairLayers = layers.filter((layer) => layer.slot.startsWith("hair"));
    expect(hairLayers.map((layer) => layer.slot)).toEqual(slots);
    for (const layer of hairLayers) {
      expect(query(layer.src)).toMatchObject({ kind: "hair", id: "pink", slot: layer.slot });
    }
  });

  it("draws a plain style's static front hair when there is no hair palette", () => {
    const lens = palette("lens", "plum");
    const layers = composeAge18Layers(wearing({ hairColor: "pink" }), [], [lens]);
    expect(srcOf(layers, "hairFront")).toEqual([`${root}/hair/long-wave/rose-pink/hair_front.png`]);
  });

  it("takes the render versions and revisions of the palette and the style asset", () => {
    const style = asset(
      "hairStyle",
      "wolf-cut",
      { hairBack: "/cat/wolf/back.png" },
      { revision: "s9" },
    );
    const hair = palette("hair", "mint", { hairRenderVersion: "12", revision: "r 2" });
    const [back] = composeAge18Layers(
      wearing({ hairStyle: "wolf-cut", hairColor: "mint" }),
      [style],
      [hair],
    );
    expect(query(back!.src)).toEqual({
      kind: "hair",
      id: "mint",
      styleId: "wolf-cut",
      slot: "hairBack",
      revision: "r 2",
      renderVersion: "12",
      sourceRevision: "s9",
    });
    expect(back!.src).toContain("revision=r+2");
    expect(back!.fallbackSrc).toBe(`${serverOrigin}/cat/wolf/back.png`);
  });

  it("tints a catalogue hair style's own layers without a palette, untinted behind them", () => {
    const style = asset("hairStyle", "twin-tail", {
      hairBack: "/cat/twin/back.png?hairColor=old",
      hairFront: "https://cdn.orilune.example/twin/front.png",
    });
    const layers = composeAge18Layers(wearing({ hairStyle: "twin-tail", hairColor: "blue" }), [
      style,
    ]);
    expect(layers.filter((layer) => layer.slot.startsWith("hair"))).toEqual([
      {
        slot: "hairBack",
        src: `${serverOrigin}/cat/twin/back.png?hairColor=midnight-navy&hairRenderVersion=3`,
        fallbackSrc: `${serverOrigin}/cat/twin/back.png?hairColor=old`,
      },
      {
        slot: "hairFront",
        src: "https://cdn.orilune.example/twin/front.png?hairColor=midnight-navy&hairRenderVersion=3",
        fallbackSrc: "https://cdn.orilune.example/twin/front.png",
      },
    ]);
  });

  it("draws no hair for a catalogue style without layers or a covering palette", () => {
    const style = asset("hairStyle", "wolf-cut", {});
    const layers = composeAge18Layers(wearing({ hairStyle: "wolf-cut" }), [style]);
    expect(layers.some((layer) => layer.slot.startsWith("hair"))).toBe(false);
  });

  it("asks for a marked lens palette image, the purple eyes behind it", () => {
    const lens = palette("lens", "amber", { files: { default: { eyes: true } } });
    const [eyes] = composeAge18Layers(wearing({ lens: "amber" }), [], [lens]).filter(
      (layer) => layer.slot === "eyes",
    );
    expect(query(eyes!.src)).toEqual({
      kind: "lens",
      id: "amber",
      styleId: "default",
      slot: "eyes",
      revision: "p1",
    });
    expect(eyes!.fallbackSrc).toBe(`${root}/eyes/default/purple/eyes.png`);
  });

  it("places wing, phone and other special items in their slots", () => {
    const special = (id: string, category = "special") =>
      asset(category, id, {
        specialBack: `/s/${id}/sb.png`,
        accessoryBack: `/s/${id}/ab.png`,
        specialMiddle: `/s/${id}/sm.png`,
        accessoryFront: `/s/${id}/af.png`,
        specialTop: `/s/${id}/st.png`,
      });
    const assets = [
      special("wing-2-spac"),
      special("phone-pink"),
      special("crown", "hairAccessory"),
    ];
    const layers = composeAge18Layers(
      wearing({ special: ["crown", "phone-pink", "wing-2-spac"] }),
      assets,
    );
    const named = layers.map((layer) => `${layer.slot} ${new URL(layer.src).pathname}`);
    expect(named).toEqual([
      "specialBack /s/crown/sb.png",
      "specialBack /s/phone-pink/sb.png",
      "specialBack /s/wing-2-spac/sb.png",
      "accessoryBack /s/wing-2-spac/ab.png",
      "specialMiddle /s/wing-2-spac/sm.png",
      "specialFront /s/wing-2-spac/af.png",
      "specialTop /s/wing-2-spac/st.png",
      "accessoryBack /s/crown/ab.png",
      "hairBack /pomizell/avatar-v2/age18/hair/long-wave/cocoa-brown/hair_back.png",
      "accessoryBack /s/phone-pink/ab.png",
      "accessoryBack /s/phone-pink/sm.png",
      "accessoryBack /s/phone-pink/af.png",
      "accessoryBack /s/phone-pink/st.png",
      "baseSkin /pomizell/avatar-v2/age18/base_skin.png",
      "eyes /pomizell/avatar-v2/age18/eyes/default/purple/eyes.png",
      "blush /pomizell/avatar-v2/age18/blush/blush4/blush.png",
      "hairFront /pomizell/avatar-v2/age18/hair/long-wave/cocoa-brown/hair_front.png",
      "specialMiddle /s/crown/sm.png",
      "outfitBody /pomizell/avatar-v2/age18/outfits/basic-clo/outfit_body.png",
      "specialFront /s/crown/af.png",
      "specialTop /s/crown/st.png",
    ]);
    const specials = layers.filter((layer) => layer.src.includes("/s/"));
    expect(specials.every((layer) => query(layer.src).specialRenderVersion === "2")).toBe(true);
  });

  it.each([
    ["wing-spac", true],
    ["wing_03-spac", true],
    ["wing12-spac", true],
    ["12-spac", false],
    ["angel-wing-spac", false],
    ["wing-spac-2", false],
  ])("counts %s as a wing item: %s", (id, wing) => {
    const item = asset("special", id, { accessoryFront: "/s/front.png" });
    const layers = composeAge18Layers(wearing({ special: [id] }), [item]);
    const front = layers.findIndex((layer) => layer.src.includes("/s/"));
    expect(layers[front]?.slot).toBe("specialFront");
    expect(front < layers.findIndex((layer) => layer.slot === "hairBack")).toBe(wing);
  });

  it("uses catalogue outfit, skin and accessory layers as they are", () => {
    const assets = [
      asset("outfit", "coat", {
        outfitBack: "/o/back.png",
        outfitBody: "/o/body.png",
        outfitHead: "/o/head.png",
        outfitBackmost: "/o/most.png",
      }),
      asset("skin", "base-skin-tan", { baseSkin: "/k/tan.png" }),
      asset("hairAccessory", "halo", { accessoryFront: "/a/halo.png" }),
      asset("blush", "glow", { blush: "/b/glow.png" }),
    ];
    const layers = composeAge18Layers(
      wearing({ outfit: "coat", skin: "base-skin-tan", hairAccessory: "halo", blush: "glow" }),
      assets,
    );
    expect(
      layers.map((layer) => [layer.slot, new URL(layer.src).pathname + new URL(layer.src).search]),
    ).toEqual([
      ["hairBack", "/pomizell/avatar-v2/age18/hair/long-wave/cocoa-brown/hair_back.png"],
      ["baseSkin", "/k/tan.png"],
      ["eyes", "/pomizell/avatar-v2/age18/eyes/default/purple/eyes.png"],
      ["blush", "/b/glow.png"],
      ["hairFront", "/pomizell/avatar-v2/age18/hair/long-wave/cocoa-brown/hair_front.png"],
      ["outfitBackmost", "/o/most.png"],
      ["outfitBack", "/o/back.png"],
      ["outfitBody", "/o/body.png"],
      ["outfitHead", "/o/head.png"],
      ["accessoryFront", "/a/halo.png"],
    ]);
  });
});

describe("randomTapExpression", () => {
  const assets = [
    asset("eyes", "sad-eyes", { eyes: "/e/sad.png" }),
    asset("mouth", "grin", { mouth: "/m/grin.png" }),
  ];
  it("gives no overlay when the source always gives 0", () => {
    expect(randomTapExpression({ age: "18", assets, age14Assets: [] }, () => 0)).toEqual({});
    expect(randomTapExpression({ age: "14", assets, age14Assets: [] }, () => 0)).toEqual({
      eyesAssetId: null,
      mouthAssetId: null,
    });
  });

  it("gives the last choices just under 1, the sad lens mask with sad-eyes", () => {
    expect(randomTapExpression({ age: "18", assets, age14Assets: [] }, () => 0.999999)).toEqual({
      eyes: "/e/sad.png",
      lensMask: "/pomizell/avatar-v2/age18/expressions/sad_lens_mask.png",
      hideDefaultEyes: true,
      mouth: "/m/grin.png",
    });
    const young = [
      {
        id: "14-eyes-wink",
        category: "eyes",
        name: "",
        publishedAt: 0,
        layers: { eyes: "/y/wink.png" },
        sourceEquipment: {},
      },
      {
        id: "14-mouse-oh",
        category: "mouth",
        name: "",
        publishedAt: 0,
        layers: { mouth: "/y/oh.png" },
        sourceEquipment: {},
      },
      {
        id: "14-mouse-none",
        category: "mouth",
        name: "",
        publishedAt: 0,
        layers: {},
        sourceEquipment: {},
      },
    ];
    expect(randomTapExpression({ age: "14", assets, age14Assets: young }, () => 0.999999)).toEqual({
      eyesAssetId: "14-eyes-wink",
      mouthAssetId: "14-mouse-oh",
    });
  });

  it.each([
    [0, "a"],
    [0.5, "b"],
    [-1, "a"],
    [1, "c"],
  ])("pickRandom(%s) clamps to the list", (value, expected) => {
    expect(pickRandom(["a", "b", "c"], () => value)).toBe(expected);
  });
});
