// New items of the avatar shop: the items of the catalogue, which of them were seen already, and
// the alerts for the new ones, one per category.

export interface ShopItem {
  id: string;
  category: string;
  itemId: string;
  displayName: string;
  publishedAt: number;
}

export interface ShopUpdateGroup {
  category: string;
  latest: ShopItem;
  itemCount: number;
}

export interface ShopUpdateDiff {
  baseline: boolean;
  changed: boolean;
  nextSeenIds: string[];
  groups: ShopUpdateGroup[];
}

// A map, not an object: the category is the server's text, and a name such as "constructor" must
// find no label rather than something inherited.
export const shopCategoryLabels: ReadonlyMap<string, string> = new Map([
  ["outfit", "의상"],
  ["hairStyle", "헤어"],
  ["hairAccessory", "헤어 악세사리"],
  ["blush", "볼터치"],
  ["special", "특수"],
  ["hairColor", "헤어 컬러"],
  ["lens", "렌즈 컬러"],
]);

const categoriesWithoutItems = new Set(["skin", "eyes", "mouth"]);

type Fields = Record<string, unknown>;

function entriesOf(list: unknown): Fields[] {
  return Array.isArray(list)
    ? list.filter((entry): entry is Fields => entry !== null && typeof entry === "object")
    : [];
}

function itemFrom(category: unknown, entry: Fields): ShopItem | null {
  const { id, name, publishedAt } = entry;
  if (typeof category !== "string" || typeof id !== "string" || id === "") return null;
  if (typeof name !== "string" || typeof publishedAt !== "number") return null;
  if (!Number.isFinite(publishedAt)) return null;
  return { id: `${category}:${id}`, category, itemId: id, displayName: name, publishedAt };
}

/** The shop items of the catalogue, oldest first; equal times by id. Age-14 pieces give none. */
export function listShopItems(catalogue: { assets: unknown; palettes: unknown }): ShopItem[] {
  const fromAssets = entriesOf(catalogue.assets)
    .filter((asset) => !categoriesWithoutItems.has(String(asset.category)))
    .map((asset) => itemFrom(asset.category, asset));
  const fromPalettes = entriesOf(catalogue.palettes).map((palette) =>
    itemFrom(palette.kind === "hair" ? "hairColor" : "lens", palette),
  );
  return [...fromAssets, ...fromPalettes]
    .filter((item): item is ShopItem => item !== null)
    .sort((a, b) => a.publishedAt - b.publishedAt || a.id.localeCompare(b.id));
}

/** The seen ids in their order, then every current item's id moved to the end in item order. */
export function mergeSeenShopIds(seen: readonly string[], items: readonly ShopItem[]): string[] {
  const current = new Set(items.map((item) => item.id));
  return [...seen.filter((id) => !current.has(id)), ...items.map((item) => item.id)];
}

/** The unseen items by category, categories in the order they first occur. */
export function groupNewShopItems(
  items: readonly ShopItem[],
  seen: readonly string[],
): ShopUpdateGroup[] {
  const seenIds = new Set(seen);
  const groups = new Map<string, ShopUpdateGroup>();
  for (const item of items) {
    if (seenIds.has(item.id)) continue;
    const group = groups.get(item.category);
    if (group) {
      group.latest = item;
      group.itemCount += 1;
    } else {
      groups.set(item.category, { category: item.category, latest: item, itemCount: 1 });
    }
  }
  return [...groups.values()];
}

function sameList(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((id, index) => id === b[index]);
}

/** The first poll ever (no seen ids) is a baseline; new items are announced only while `shopOn`. */
export function diffShopUpdates(
  items: readonly ShopItem[],
  seen: readonly string[] | undefined,
  shopOn: boolean,
): ShopUpdateDiff {
  if (seen === undefined) {
    return { baseline: true, changed: true, nextSeenIds: items.map((item) => item.id), groups: [] };
  }
  const nextSeenIds = mergeSeenShopIds(seen, items);
  return {
    baseline: false,
    changed: !sameList(nextSeenIds, seen),
    nextSeenIds,
    groups: shopOn ? groupNewShopItems(items, seen) : [],
  };
}

export function shopUpdateTitle(category: string): string {
  return `신상 아이템(${shopCategoryLabels.get(category) ?? category})이 업데이트 됐어요!`;
}

export function shopUpdateBody(group: ShopUpdateGroup): string {
  const name = group.latest.displayName;
  return group.itemCount === 1 ? name : `${name} 외 ${group.itemCount - 1}개`;
}
