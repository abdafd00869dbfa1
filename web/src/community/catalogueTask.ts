import { serverOrigin } from "../server/origin";
import type { AvatarCatalogueAnswer } from "../server/endpoints";
import type { MemoryDoors, RecordAlert } from "./recording";
import {
  diffShopUpdates,
  listShopItems,
  shopAlertTime,
  shopUpdateBody,
  shopUpdateTitle,
} from "./shopUpdates";

export interface AvatarCatalogueLists {
  assets: unknown[];
  palettes: unknown[];
  age14Assets: unknown[];
}

export interface CatalogueDoors extends MemoryDoors {
  fetchAvatarCatalogue(): Promise<AvatarCatalogueAnswer>;
  /** False once the widget has ended. */
  isLive(): boolean;
  /** The lists replace the widget's; the catalogue counts as ready. */
  setCatalogue(lists: AvatarCatalogueLists): void;
  shopCategoryOn(): boolean;
  recordAlert: RecordAlert;
  now(): number;
}

export const catalogueAnswerText = "아바타 카탈로그 응답 형식이 올바르지 않아요.";

function listOf(value: unknown): unknown[] {
  if (!Array.isArray(value)) throw new Error(catalogueAnswerText);
  return value;
}

/** One pass of the catalogue poll: the lists for the mascot and the alerts for new shop items. */
export async function runCatalogueTask(doors: CatalogueDoors): Promise<void> {
  const answer = await doors.fetchAvatarCatalogue();
  if (!doors.isLive()) return;
  const lists = {
    assets: listOf(answer.assets),
    palettes: listOf(answer.palettes),
    age14Assets: listOf(answer.age14Assets),
  };
  doors.setCatalogue(lists);

  const items = listShopItems(lists);
  const diff = diffShopUpdates(items, doors.memory().seenShopUpdateIds, doors.shopCategoryOn());
  if (diff.changed) doors.updateRuntimeMemory({ seenShopUpdateIds: diff.nextSeenIds });
  const now = doors.now();
  for (const group of diff.groups) {
    const title = shopUpdateTitle(group.category);
    const body = shopUpdateBody(group);
    doors.recordAlert(
      {
        id: `shop-${group.latest.id}`,
        kind: "shop_item",
        title,
        body,
        createdAt: shopAlertTime(group.latest.publishedAt, now),
        action: { type: "open-url", url: `${serverOrigin}/pomizell` },
      },
      "shop",
      { title, body: `${body} · 포미젤 쇼핑에서 확인해 봐요.` },
    );
  }
}
