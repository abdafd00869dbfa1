import { describe, expect, it } from "vitest";
import type { AvatarAsset, AvatarPalette } from "./catalogue";
import {
  defaultEquipment,
  equipmentKey,
  hasUnknownEquipment,
  normalizeEquipment,
  type Equipment,
} from "./equipment";
import { normalizeAvatarCatalogue } from "./catalogue";

describe("normalizeEquipment", () => {
  it.each([
    ["nothing", undefined],
    ["null", null],
    ["a number", 7],
    ["a list", ["skin"]],
    ["keys of other types", { skin: 1, hairStyle: null, special: "star", lens: {} }],
  ])("gives the defaults for %s", (_name, value) => {
    expect(normalizeEquipment(value)).toEqual(defaultEquipment);
  });

  it.each([
    [
      "a hair accessory ending-23 moves after the specials",
      { hairAccessory: "ending-23", special: ["wing-spac"] },
      { special: ["wing-spac", "ending-23"], hairAccessory: "none", bubbleGum: "none" },
    ],
    [
      "the bubble gum ending-28 becomes a special",
      { bubbleGum: "ending-28" },
      { special: ["ending-28"], hairAccessory: "none", bubbleGum: "ending-28" },
    ],
    [
      "any other bubble gum is dropped",
      { bubbleGum: "ending-5" },
      { special: [], bubbleGum: "none" },
    ],
    [
      "ending-28 as accessory and bubble gum is kept once",
      { hairAccessory: "ending-28", bubbleGum: "ending-28" },
      { special: ["ending-28"], hairAccessory: "none", bubbleGum: "ending-28" },
    ],
    [
      "three specials leave no room for the bubble gum",
      { special: ["a", "b", "c"], bubbleGum: "ending-28" },
      { special: ["a", "b", "c"], bubbleGum: "none" },
    ],
    [
      "three specials leave no room for a moved accessory, which still leaves the accessory",
      { special: ["a", "b", "c"], hairAccessory: "ending-23" },
      { special: ["a", "b", "c"], hairAccessory: "none" },
    ],
    [
      "bad special ids are dropped and repeats kept once",
      { special: ["Star", "a--b", "-a", 5, "heart-1", "heart-1"] },
      { special: ["heart-1"] },
    ],
    ["an empty text survives", { hairColor: "" }, { hairColor: "" }],
    [
      "an ordinary accessory stays",
      { hairAccessory: "star" },
      { hairAccessory: "star", special: [] },
    ],
  ])("%s", (_name, value, expected) => {
    expect(normalizeEquipment(value)).toMatchObject(expected);
  });
});

describe("equipmentKey", () => {
  it("joins the fields in their order", () => {
    expect(equipmentKey(normalizeEquipment(null))).toBe(
      ["base_skin", "basic-clo", "long-wave", "cocoa", "none", "", "none", "plum", "blush4"].join(
        "\u001f",
      ),
    );
    expect(equipmentKey({ ...defaultEquipment, special: ["a", "b"] }).split("\u001f")[5]).toBe(
      "a\u001eb",
    );
  });
});

const asset = (category: string, id: string): AvatarAsset => ({
  id,
  category,
  name: id,
  publishedAt: 0,
  layers: {},
});
const palette = (kind: string, id: string): AvatarPalette => ({
  id,
  kind,
  name: id,
  publishedAt: 0,
  files: {},
});

describe("hasUnknownEquipment", () => {
  const wearing = (change: Partial<Equipment>): Equipment => ({ ...defaultEquipment, ...change });
  it.each([
    [
      "built-in ids with an empty catalogue",
      wearing({ outfit: "maid", lens: "aqua" }),
      [],
      [],
      false,
    ],
    ["an empty hair colour", wearing({ hairColor: "" }), [], [], true],
    ["any special without a catalogue", wearing({ special: ["wing-spac"] }), [], [], true],
    [
      "a special listed as an accessory",
      wearing({ special: ["crown"] }),
      [asset("hairAccessory", "crown")],
      [],
      false,
    ],
    ["the bubble gum as a special", wearing({ bubbleGum: "ending-28" }), [], [], true],
    [
      "an accessory ending-28 counts as none",
      wearing({ hairAccessory: "ending-28" }),
      [],
      [],
      false,
    ],
    [
      "an outfit of the catalogue",
      wearing({ outfit: "coat" }),
      [asset("outfit", "coat")],
      [],
      false,
    ],
    [
      "an outfit under another category",
      wearing({ outfit: "coat" }),
      [asset("special", "coat")],
      [],
      true,
    ],
    [
      "a hair colour with its palette",
      wearing({ hairColor: "custom-sky" }),
      [],
      [palette("hair", "custom-sky")],
      false,
    ],
    [
      "a lens colour with a hair palette only",
      wearing({ lens: "custom-sky" }),
      [],
      [palette("hair", "custom-sky")],
      true,
    ],
    ["an unknown skin", wearing({ skin: "base-skin-tan" }), [], [], true],
    ["an unknown blush", wearing({ blush: "blush9" }), [], [], true],
    ["an unknown hair style", wearing({ hairStyle: "mohawk" }), [], [], true],
  ])("%s", (_name, equipment, assets, palettes, unknown) => {
    expect(hasUnknownEquipment(equipment, assets, palettes)).toBe(unknown);
  });
});

describe("normalizeAvatarCatalogue", () => {
  it("drops entries without a text id or category and fills what is missing", () => {
    const catalogue = normalizeAvatarCatalogue({
      assets: [
        {
          id: "coat",
          category: "outfit",
          name: 5,
          layers: { outfitBody: "/a.png", outfitHead: 3, x: "" },
        },
        { id: 7, category: "outfit" },
        { id: "skirt" },
        "stray",
        { id: "bob", category: "hairStyle", name: "단발", publishedAt: "soon", revision: "r2" },
      ],
      palettes: [
        { id: "sky", kind: "hair", files: { bob: { hairBack: true, hairFront: "yes" }, pony: 1 } },
        { id: "sea" },
        { id: "rose", kind: "lens", revision: 3 },
      ],
      age14Assets: [
        {
          id: "14-bob",
          category: "hairStyle",
          sourceEquipment: { hairStyle: ["bob", 2], outfit: "coat", x: 1 },
        },
        { category: "outfit" },
      ],
    });
    expect(catalogue).toEqual({
      assets: [
        {
          id: "coat",
          category: "outfit",
          name: "",
          publishedAt: 0,
          layers: { outfitBody: "/a.png" },
        },
        {
          id: "bob",
          category: "hairStyle",
          name: "단발",
          publishedAt: 0,
          layers: {},
          revision: "r2",
        },
      ],
      palettes: [
        {
          id: "sky",
          kind: "hair",
          name: "",
          publishedAt: 0,
          files: { bob: { hairBack: true }, pony: {} },
        },
        { id: "rose", kind: "lens", name: "", publishedAt: 0, files: {} },
      ],
      age14Assets: [
        {
          id: "14-bob",
          category: "hairStyle",
          name: "",
          publishedAt: 0,
          layers: {},
          sourceEquipment: { hairStyle: ["bob"], outfit: "coat" },
        },
      ],
    });
  });

  it("gives empty lists for answers that are not lists", () => {
    expect(normalizeAvatarCatalogue({ assets: null, palettes: {}, age14Assets: "x" })).toEqual({
      assets: [],
      palettes: [],
      age14Assets: [],
    });
  });
});
