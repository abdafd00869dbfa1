import { describe, expect, it } from "vitest";
import { alertRetentionMs, pruneAlerts } from "../alerts/alertHistory";
import type { AvatarCatalogue } from "../avatar/catalogue";
import { defaultSettings } from "../settings/settings";
import { createAlertHistoryCell, recordAlert } from "../sync/recordAlert";
import { MemoryStorage } from "../testing/fakeHost";
import { runCatalogueTask } from "./catalogueTask";
import type { CommunityMemory } from "./recording";
import { recordingDoors } from "./testDoors";

const now = 1_767_225_600_000;
const day = 86_400_000;

function catalogue(assets: unknown[], palettes: unknown[] = []): AvatarCatalogue {
  return { assets, palettes, age14Assets: [] } as unknown as AvatarCatalogue;
}

function run(answer: AvatarCatalogue | Error, memory: CommunityMemory = {}, shopOn = true) {
  const recording = recordingDoors(memory);
  const lists: AvatarCatalogue[] = [];
  const pass = runCatalogueTask({
    ...recording,
    fetchAvatarCatalogue: async () => {
      if (answer instanceof Error) throw answer;
      return answer;
    },
    isLive: () => true,
    setCatalogue: (given) => void lists.push(given),
    shopCategoryOn: () => shopOn,
  });
  return { pass, recording, lists };
}

const outfit = (id: string, publishedAt: number) => ({
  id,
  category: "outfit",
  name: id,
  publishedAt,
});

describe("a pass of the catalogue poll", () => {
  it("hands over the lists and stores a first poll's items silently", async () => {
    const { pass, recording, lists } = run(catalogue([outfit("a", now - day)]));
    await pass;
    expect(lists).toHaveLength(1);
    expect(recording.recorded).toEqual([]);
    expect(recording.memory().seenShopUpdateIds).toEqual(["outfit:a"]);
  });

  it("records one alert per category at the newest item's publication time", async () => {
    const answer = catalogue([outfit("a", now - day), outfit("b", now + day)]);
    const { pass, recording } = run(answer, { seenShopUpdateIds: [] });
    await pass;
    expect(recording.recorded).toEqual([
      {
        alert: {
          id: "shop-outfit:b",
          kind: "shop_item",
          title: "신상 아이템(의상)이 업데이트 됐어요!",
          body: "b 외 1개",
          createdAt: now + day,
          action: { type: "open-url", url: expect.stringMatching(/\/pomizell$/) },
        },
        category: "shop",
        texts: {
          title: "신상 아이템(의상)이 업데이트 됐어요!",
          body: "b 외 1개 · 포미젤 쇼핑에서 확인해 봐요.",
        },
      },
    ]);
  });

  it.each(["constructor", "__proto__", "toString"])(
    "titles the alert of a server category named %s with that name",
    async (category) => {
      const item = { ...outfit("odd", now - day), category };
      const { pass, recording } = run(catalogue([item]), { seenShopUpdateIds: [] });
      await pass;
      expect(recording.recorded.map((entry) => entry.alert.title)).toEqual([
        `신상 아이템(${category})이 업데이트 됐어요!`,
      ]);
    },
  );

  it("fails when a request fails, before changing anything", async () => {
    const { pass, lists } = run(new Error("down"));
    await expect(pass).rejects.toThrow();
    expect(lists).toEqual([]);
  });

  it.each([
    ["seven days and a millisecond ago", now - alertRetentionMs - 1],
    ["thirty days ago", now - 30 * day],
    ["a year ahead", now + 365 * day],
  ])(
    "keeps and notifies a new item published %s for seven days, with a clock that ticks at every reading",
    async (_name, publishedAt) => {
      const clock = { now };
      const ticking = () => (clock.now += 1);
      const history = createAlertHistoryCell(new MemoryStorage(), ticking);
      const notified: string[] = [];
      const recorder = {
        settings: defaultSettings,
        history,
        notify: (_title: string, _body: string, _allowed: boolean, id: string) =>
          void notified.push(id),
        now: ticking,
      };
      await runCatalogueTask({
        ...recordingDoors({ seenShopUpdateIds: [] }),
        recordAlert: (alert, category, texts) =>
          void recordAlert(recorder, { alert, category, texts }),
        fetchAvatarCatalogue: async () => catalogue([outfit("old", publishedAt)]),
        isLive: () => true,
        setCatalogue: () => undefined,
        shopCategoryOn: () => true,
      });
      expect(notified).toEqual(["shop-outfit:old"]);
      const recordedAt = history.get()[0]?.createdAt ?? Number.NaN;
      expect(recordedAt).toBeGreaterThan(now);
      expect(pruneAlerts(history.get(), recordedAt + alertRetentionMs)).toHaveLength(1);
      expect(pruneAlerts(history.get(), recordedAt + alertRetentionMs + 1)).toEqual([]);
    },
  );
});
