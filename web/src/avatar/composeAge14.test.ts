import { describe, expect, it } from "vitest";
import { serverOrigin } from "../config/serverOrigin";
import type { Age14Asset, AvatarAsset } from "./catalogue";
import { age14TintedUrl, avatarAge, composeAge14Layers, resolveAge14Asset } from "./composeAge14";
import { defaultEquipment, type Equipment } from "./equipment";

const piece = (
  category: string,
  id: string,
  layers: Record<string, string> = {},
  extra: Partial<Age14Asset> = {},
): Age14Asset => ({
  id,
  category,
  name: "",
  publishedAt: 0,
  layers,
  sourceEquipment: {},
  ...extra,
});
const adult = (category: string, id: string, name: string, layers = {}): AvatarAsset => ({
  id,
  category,
  name,
  publishedAt: 0,
  layers,
});
const wearing = (change: Partial<Equipment>): Equipment => ({ ...defaultEquipment, ...change });
const path = (address: string) => new URL(address).pathname;

describe("avatarAge", () => {
  const T = 1_767_225_600_000;
  it.each([
    ["just before seven days", { cycleStartedAt: T, clockOffsetMs: 0 }, T + 604_799_999, "14"],
    ["at seven days", { cycleStartedAt: T, clockOffsetMs: 0 }, T + 604_800_000, "18"],
    [
      "a day of clock offset, a day earlier",
      { cycleStartedAt: T, clockOffsetMs: 86_400_000 },
      T + 518_400_000,
      "18",
    ],
    [
      "a day of clock offset, just before",
      { cycleStartedAt: T, clockOffsetMs: 86_400_000 },
      T + 518_399_999,
      "14",
    ],
    ["a missing offset", { cycleStartedAt: T }, T, "18"],
    ["a start given as text", { cycleStartedAt: String(T), clockOffsetMs: 0 }, T, "18"],
    ["an offset given as text", { cycleStartedAt: T, clockOffsetMs: "0" }, T, "18"],
    ["a start that is not finite", { cycleStartedAt: Number.NaN, clockOffsetMs: 0 }, T, "18"],
    ["an infinite offset", { cycleStartedAt: T, clockOffsetMs: -Infinity }, T, "18"],
    ["no cycle", null, T, "18"],
  ])("%s", (_name, cycle, now, age) => {
    expect(avatarAge(cycle, now)).toBe(age);
  });
});

describe("resolveAge14Asset", () => {
  it.each([
    ["outfit", "lavender-casual", [piece("outfit", "basic-clo")], "basic-clo"],
    [
      "hairStyle",
      "0827-05-hair",
      [piece("hairStyle", "0827-05-front-hair"), piece("hairStyle", "0827-05-hair")],
      "0827-05-front-hair",
    ],
    ["skin", "base-skin-tan", [piece("skin", "14-base-skin-tan")], "14-base-skin-tan"],
    ["outfit", "coat", [piece("outfit", "14-coat", {}, { sourceAge18Id: "coat" })], "14-coat"],
    [
      "outfit",
      "coat",
      [piece("outfit", "14-coat", {}, { sourceEquipment: { outfit: ["dress", "coat"] } })],
      "14-coat",
    ],
    ["outfit", "coat", [piece("hairStyle", "coat")], undefined],
  ])("finds the %s piece of %s", (category, id, pieces, expected) => {
    expect(resolveAge14Asset(pieces, category, id)?.id).toBe(expected);
  });

  it("matches by the adult item's name: own id, then source, then the only one, then the newest", () => {
    const named = (id: string, name: string, extra: Partial<Age14Asset> = {}) =>
      piece("outfit", id, {}, { name, ...extra });
    const coat = [adult("outfit", "coat", "  겨울   코트 ")];
    const table: [Age14Asset[], string][] = [
      [[named("a", "겨울 코트"), named("coat", "겨울 코트")], "coat"],
      [[named("a", "겨울 코트"), named("b", "겨울 코트", { sourceAge18Id: "coat" })], "b"],
      [[named("a", "봄 코트"), named("b", "겨울\t코트")], "b"],
      [
        [
          named("a", "겨울 코트", { publishedAt: 5 }),
          named("b", "겨울 코트", { publishedAt: 9 }),
          named("c", "겨울 코트", { publishedAt: 9 }),
        ],
        "b",
      ],
      [[named("a", "봄 코트"), named("coat", "봄 코트")], "coat"],
    ];
    for (const [pieces, expected] of table) {
      expect(resolveAge14Asset(pieces, "outfit", "coat", coat)?.id).toBe(expected);
    }
  });

  it("never matches a blank adult name by name", () => {
    const pieces = [
      piece("outfit", "x", {}, { name: "" }),
      piece("outfit", "y", {}, { name: " ", sourceAge18Id: "coat" }),
    ];
    expect(resolveAge14Asset(pieces, "outfit", "coat", [adult("outfit", "coat", "   ")])?.id).toBe(
      "y",
    );
  });
});

describe("composeAge14Layers", () => {
  const face = [
    piece("eyes", "14-basic-eyes", { eyes: "/y/eyes.png" }),
    piece("eyes", "14-eyes-smile", { eyes: "/y/smile-eyes.png" }),
    piece("eyes", "14-eyes-close", { eyes: "/y/close-eyes.png" }),
    piece("eyes", "14-eyes-sad", { eyes: "/y/sad-eyes.png" }),
    piece("mouth", "14-mouse-sad", { mouth: "/y/sad-mouth.png" }),
    piece("mouth", "14-mouse-oh", { mouth: "/y/oh-mouth.png" }),
    piece("mouth", "14-mouse-smile", { mouth: "/y/smile-mouth.png" }),
  ];
  const body = [
    piece("hairStyle", "long-wave", {
      hairBack: "/y/hair-back.png",
      hairFront: "/y/hair-front.png",
    }),
    piece("outfit", "basic-clo", { outfitBody: "/y/outfit.png" }),
  ];
  const pieces = [...face, ...body];

  it("draws the default look in slot order with tinted hair and eyes", () => {
    const young = composeAge14Layers(defaultEquipment, pieces, []);
    expect(
      young.layers.map((layer) => [
        layer.slot,
        path(layer.src),
        layer.fallbackSrc && path(layer.fallbackSrc),
      ]),
    ).toEqual([
      ["hairBack", "/y/hair-back.png", "/y/hair-back.png"],
      ["baseSkin", "/pomizell/avatar-age14/basic-skin.png", undefined],
      ["eyes", "/y/eyes.png", "/y/eyes.png"],
      ["hairFront", "/y/hair-front.png", "/y/hair-front.png"],
      ["outfitBody", "/y/outfit.png", undefined],
    ]);
    expect(young.closedEyesSrc).toBe(`${serverOrigin}/y/close-eyes.png`);
    expect(young.idleBlink).toBe(true);
    const eyes = new URL(young.layers[2]!.src).searchParams;
    expect(Object.fromEntries(eyes)).toEqual({
      paletteKind: "lens",
      paletteId: "plum",
      paletteRevision: "catalog-v1",
      age14ColorVersion: "4",
    });
    expect(Object.fromEntries(new URL(young.layers[0]!.src).searchParams).paletteKind).toBe("hair");
  });

  it("takes the palette's revision and colour version, replacing keys already there", () => {
    const tinted = age14TintedUrl("/y/h.png?paletteId=old&x=1", "hair", "mint", [
      {
        id: "mint",
        kind: "hair",
        name: "",
        publishedAt: 0,
        revision: "r7",
        age14ColorVersion: "9",
        files: {},
      },
    ]);
    expect(tinted).toBe(
      `${serverOrigin}/y/h.png?paletteId=mint&x=1&paletteKind=hair&paletteRevision=r7&age14ColorVersion=9`,
    );
  });

  it.each([
    ["happy", undefined, "/y/smile-eyes.png", undefined, false],
    ["closed", undefined, "/y/close-eyes.png", undefined, false],
    ["sad", undefined, "/y/sad-eyes.png", "/y/sad-mouth.png", false],
    ["talk", undefined, "/y/eyes.png", "/y/oh-mouth.png", false],
    ["idle", { eyesAssetId: null, mouthAssetId: null }, "/y/eyes.png", undefined, false],
    [
      "idle",
      { eyesAssetId: "14-eyes-smile", mouthAssetId: "14-mouse-oh" },
      "/y/smile-eyes.png",
      "/y/oh-mouth.png",
      false,
    ],
    [
      "idle",
      { eyes: "/e/sad_eyes.png", mouth: "/e/smile.png" },
      "/y/sad-eyes.png",
      "/y/smile-mouth.png",
      false,
    ],
    ["idle", {}, "/y/eyes.png", undefined, false],
  ] as const)("%s with overlay %j draws its face", (expression, overlay, eyes, mouth, blink) => {
    const young = composeAge14Layers(defaultEquipment, pieces, [], expression, overlay);
    const src = (slot: string) => young.layers.find((layer) => layer.slot === slot)?.src;
    expect(path(src("eyes")!)).toBe(eyes);
    expect(src("mouth") && path(src("mouth")!)).toBe(mouth);
    expect(young.idleBlink).toBe(blink);
  });

  it("uses the long-wave hair for a style without a piece and draws a phone right after the back hair", () => {
    const phone = piece("special", "phone-pink", {
      specialBack: "/y/p-sb.png",
      accessoryFront: "/y/p-af.png",
      hairBack: "/y/p-hb.png",
    });
    const wing = piece(
      "special",
      "wing-spac",
      { specialTop: "/y/w-top.png", accessoryBack: "/y/w-ab.png" },
      { sourceAge18Id: "wing-spac" },
    );
    const bow = piece("hairAccessory", "bow", { accessoryFront: "/y/bow.png" });
    const adultWing = adult("special", "wing-spac", "", { specialBack: "/a/wing-back.png" });
    const young = composeAge14Layers(
      wearing({
        hairStyle: "mohawk",
        hairAccessory: "bow",
        special: ["wing-spac", "phone-pink"],
        blush: "none",
      }),
      [...pieces, phone, wing, bow],
      [],
      "idle",
      undefined,
      [adultWing],
    );
    expect(young.layers.map((layer) => `${layer.slot} ${path(layer.src)}`)).toEqual([
      "specialBack /y/w-ab.png",
      "specialBack /y/p-sb.png",
      "specialTop /y/w-top.png",
      "hairBack /y/hair-back.png",
      "accessoryBack /y/p-hb.png",
      "accessoryBack /y/p-af.png",
      "baseSkin /pomizell/avatar-age14/basic-skin.png",
      "eyes /y/eyes.png",
      "hairFront /y/hair-front.png",
      "outfitBody /y/outfit.png",
      "accessoryFront /y/bow.png",
    ]);
  });

  it.each([
    [
      "its own special back",
      { specialBack: "/y/p-sb.png", accessoryBack: "/y/p-ab.png" },
      {},
      ["specialBack /y/p-sb.png", "accessoryBack /y/p-ab.png"],
    ],
    [
      "a back image that served as its special back",
      { accessoryBack: "/y/p-ab.png" },
      { specialBack: "/a/phone-back.png" },
      ["specialBack /y/p-ab.png", "accessoryBack /y/p-ab.png"],
    ],
    [
      "a back image beside an adult item that has its own back",
      { accessoryBack: "/y/p-ab.png" },
      { specialBack: "/a/phone-back.png", accessoryBack: "/a/phone-ab.png" },
      ["accessoryBack /y/p-ab.png"],
    ],
  ])(
    "draws every phone layer but the special back, with %s",
    (_name, layers, adultLayers, drawn) => {
      const phone = piece("special", "phone-mint", layers, { sourceAge18Id: "phone-mint" });
      const young = composeAge14Layers(
        wearing({ special: ["phone-mint"] }),
        [...pieces, phone],
        [],
        "idle",
        undefined,
        [adult("special", "phone-mint", "", adultLayers)],
      );
      const phoneLayers = young.layers.filter((layer) => path(layer.src).startsWith("/y/p-"));
      expect(phoneLayers.map((layer) => `${layer.slot} ${path(layer.src)}`)).toEqual(drawn);
      const afterHairBack = young.layers.findIndex((layer) => layer.slot === "hairBack") + 1;
      expect(young.layers[afterHairBack]?.slot).toBe("accessoryBack");
    },
  );

  it("has no eyes without any eyes piece", () => {
    const young = composeAge14Layers(defaultEquipment, body, []);
    expect(young.layers.some((layer) => layer.slot === "eyes")).toBe(false);
    expect(young.closedEyesSrc).toBeUndefined();
  });
});
