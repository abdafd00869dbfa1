import { describe, expect, it } from "vitest";
import {
  diffShopUpdates,
  groupNewShopItems,
  listShopItems,
  mergeSeenShopIds,
  shopUpdateBody,
  shopUpdateTitle,
  type ShopItem,
} from "./shopUpdates";

const asset = (id: string, category: string, publishedAt: number, name = id) => ({
  id,
  category,
  name,
  publishedAt,
});
const palette = (id: string, kind: string, publishedAt: number, name = id) => ({
  id,
  kind,
  name,
  publishedAt,
});

describe("the shop items of the catalogue", () => {
  it("lists assets and palettes oldest first, equal times by id, without skin, eyes and mouth", () => {
    const items = listShopItems({
      assets: [
        asset("b", "outfit", 20),
        asset("skin-1", "skin", 1),
        asset("eyes-1", "eyes", 1),
        asset("mouth-1", "mouth", 1),
        asset("a", "outfit", 20),
        asset("bow", "hairAccessory", 5),
        { id: "broken", category: "outfit", name: "x" },
        null,
      ],
      palettes: [palette("pink", "hair", 10), palette("amber", "lens", 30)],
    });
    expect(items.map((item) => item.id)).toEqual([
      "hairAccessory:bow",
      "hairColor:pink",
      "outfit:a",
      "outfit:b",
      "lens:amber",
    ]);
    expect(items[1]).toEqual({
      id: "hairColor:pink",
      category: "hairColor",
      itemId: "pink",
      displayName: "pink",
      publishedAt: 10,
    });
  });

  it("moves every current id to the end of the seen list in item order", () => {
    const items = listShopItems({
      assets: [asset("a", "outfit", 1), asset("b", "outfit", 2)],
      palettes: [],
    });
    expect(mergeSeenShopIds(["outfit:b", "gone", "outfit:a"], items)).toEqual([
      "gone",
      "outfit:a",
      "outfit:b",
    ]);
  });
});

describe("new shop items", () => {
  const seenItems = Array.from({ length: 3 }, (_, n) => asset(`old-${n}`, "outfit", n));

  it("takes a first poll of 300 items as a baseline without groups", () => {
    const assets = Array.from({ length: 300 }, (_, n) => asset(`item-${n}`, "outfit", n));
    const items = listShopItems({ assets, palettes: [] });
    const diff = diffShopUpdates(items, undefined, true);
    expect(diff).toMatchObject({ baseline: true, changed: true, groups: [] });
    expect(diff.nextSeenIds).toHaveLength(300);
  });

  it("groups three new outfits and a new hair colour in the order they first occur", () => {
    const items = listShopItems({
      assets: [
        ...seenItems,
        asset("n1", "outfit", 10, "하나"),
        asset("n2", "outfit", 12, "둘"),
        asset("n3", "outfit", 14, "셋"),
      ],
      palettes: [palette("rose", "hair", 11, "로즈")],
    });
    const seen = seenItems.map((item) => `outfit:${item.id}`);
    const diff = diffShopUpdates(items, seen, true);
    expect(diff.changed).toBe(true);
    expect(diff.groups.map((group) => [group.category, group.latest.id, group.itemCount])).toEqual([
      ["outfit", "outfit:n3", 3],
      ["hairColor", "hairColor:rose", 1],
    ]);
    expect(diff.groups.map(shopUpdateBody)).toEqual(["셋 외 2개", "로즈"]);
    expect(diffShopUpdates(items, diff.nextSeenIds, true)).toMatchObject({
      changed: false,
      groups: [],
    });
  });

  it("marks new items seen without groups while the shop category is off", () => {
    const items = listShopItems({ assets: [asset("n1", "outfit", 10)], palettes: [] });
    const diff = diffShopUpdates(items, [], false);
    expect(diff).toMatchObject({ changed: true, nextSeenIds: ["outfit:n1"], groups: [] });
    expect(diffShopUpdates(items, diff.nextSeenIds, true).groups).toEqual([]);
  });

  it("groups by walking the items in their order", () => {
    const item = (id: string, category: string): ShopItem => ({
      id: `${category}:${id}`,
      category,
      itemId: id,
      displayName: id,
      publishedAt: 1,
    });
    const items = [item("a", "lens"), item("b", "outfit"), item("c", "lens")];
    expect(groupNewShopItems(items, ["lens:a"]).map((group) => group.latest.id)).toEqual([
      "outfit:b",
      "lens:c",
    ]);
  });

  it.each([
    ["outfit", "신상 아이템(의상)이 업데이트 됐어요!"],
    ["lens", "신상 아이템(렌즈 컬러)이 업데이트 됐어요!"],
    ["special", "신상 아이템(특수)이 업데이트 됐어요!"],
  ])("titles the %s category", (category, title) => {
    expect(shopUpdateTitle(category)).toBe(title);
  });

  it.each(["constructor", "__proto__", "toString", "hasOwnProperty", "valueOf"])(
    "titles a category named %s with the name itself, never with something inherited",
    (category) => {
      expect(shopUpdateTitle(category)).toBe(`신상 아이템(${category})이 업데이트 됐어요!`);
    },
  );
});
