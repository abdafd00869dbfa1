import { serverOrigin } from "../config/serverOrigin";
import type { AvatarCatalogue } from "../avatar/catalogue";
import type { MemoryDoors, RecordAlert } from "./recording";
import { diffShopUpdates, listShopItems, shopUpdateBody, shopUpdateTitle } from "./shopUpdates";

export interface CatalogueDoors extends MemoryDoors {
  fetchAvatarCatalogue(): Promise<AvatarCatalogue>;
  /** False once the widget has ended. */
  isLive(): boolean;
  /** The lists replace the widget's; the catalogue counts as ready. */
  setCatalogue(catalogue: AvatarCatalogue): void;
  shopCategoryOn(): boolean;
  recordAlert: RecordAlert;
}

/** One pass of the catalogue poll: the lists for the mascot and the alerts for new shop items. */
export async function runCatalogueTask(doors: CatalogueDoors): Promise<void> {
  const answer = await doors.fetchAvatarCatalogue();
  if (!doors.isLive()) return;
  doors.setCatalogue(answer);

  const items = listShopItems(answer);
  const diff = diffShopUpdates(items, doors.memory().seenShopUpdateIds, doors.shopCategoryOn());
  if (diff.changed) doors.updateRuntimeMemory({ seenShopUpdateIds: diff.nextSeenIds });
  // The item's publication time goes in as it is: the recording step brings it into the history's
  // window against the same clock reading it prunes with.
  for (const group of diff.groups) {
    const title = shopUpdateTitle(group.category);
    const body = shopUpdateBody(group);
    doors.recordAlert(
      {
        id: `shop-${group.latest.id}`,
        kind: "shop_item",
        title,
        body,
        createdAt: group.latest.publishedAt,
        action: { type: "open-url", url: `${serverOrigin}/pomizell` },
      },
      "shop",
      { title, body: `${body} · 포미젤 쇼핑에서 확인해 봐요.` },
    );
  }
}
