import { describe, expect, it } from "vitest";
import { serverOrigin } from "../config/serverOrigin";
import { runCommunityTask, type CommunityDoors } from "./communityTask";
import type { CommunityMemory } from "./recording";
import { recordingDoors } from "./testDoors";

interface Catalogue {
  ids: string[];
}

const now = 1_767_225_600_000;

function sync(gameState: Record<string, unknown> | undefined, extra: Record<string, unknown> = {}) {
  return {
    serverNow: now + 5_000,
    gameState: gameState && {
      equipped: { outfit: "maid" },
      cycleStartedAt: now - 1_000,
      clockOffsetMs: 0,
      backgroundId: "room",
      fullness: 80,
      pet: { name: "콩이", expedition: null },
      ...gameState,
    },
    backgroundCatalog: null,
    ...extra,
  };
}

function harness(answer: unknown, memory: CommunityMemory = {}, backgrounds: unknown = null) {
  const recording = recordingDoors(memory);
  const seen: string[] = [];
  let catalogue: Catalogue = { ids: ["room"] };
  const doors: CommunityDoors<Catalogue> = {
    ...recording,
    syncCommunityState: async () => answer,
    fetchBackgroundCatalogue: async () => {
      if (backgrounds === "fail") throw new Error("down");
      return backgrounds;
    },
    isLive: () => true,
    setEquipment: (equipped) => void seen.push(`equipment ${JSON.stringify(equipped)}`),
    setAgeCycle: (cycle) => void seen.push(`age ${cycle.cycleStartedAt} ${cycle.clockOffsetMs}`),
    parseBackgroundCatalogue: (value) =>
      value !== null && typeof value === "object" && "ids" in value ? (value as Catalogue) : null,
    currentBackgroundCatalogue: () => catalogue,
    setBackgroundCatalogue: (next) => {
      catalogue = next;
      seen.push(`catalogue ${next.ids.join(",")}`);
    },
    hasBackground: (given, id) => given.ids.includes(id),
    setBackgroundId: (id) => void seen.push(`background ${id}`),
    setServerClock: (serverNow, offset) => void seen.push(`clock ${serverNow - now} ${offset}`),
    showSad: () => void seen.push("sad"),
    now: () => now,
  };
  return { doors, seen, recording };
}

describe("a pass of the community poll", () => {
  it("applies equipment, age cycle, scene and clock in order", async () => {
    const { doors, seen } = harness(
      sync({ backgroundId: "beach" }),
      {},
      { ids: ["room", "beach"] },
    );
    await runCommunityTask(doors);
    expect(seen).toEqual([
      'equipment {"outfit":"maid"}',
      `age ${now - 1_000} 0`,
      "catalogue room,beach",
      "background beach",
      "clock 5000 5000",
    ]);
  });

  it("takes the sync's own catalogue when the background request fails, and keeps an unknown id out", async () => {
    const answer = sync({ backgroundId: "moon" }, { backgroundCatalog: { ids: ["room", "park"] } });
    const { doors, seen } = harness(answer, {}, "fail");
    await runCommunityTask(doors);
    expect(seen).toContain("catalogue room,park");
    expect(seen.some((step) => step.startsWith("background"))).toBe(false);
  });

  it("fails at the missing game state after the steps before it", async () => {
    const { doors, seen } = harness(sync(undefined));
    await expect(runCommunityTask(doors)).rejects.toThrow();
    expect(seen).toEqual([]);
  });

  it("stops without a trace when the widget ended during the requests", async () => {
    const { doors, seen } = harness(sync({}));
    await runCommunityTask({ ...doors, isLive: () => false });
    expect(seen).toEqual([]);
  });
});

describe("the pet expedition", () => {
  const expedition = (endsAt: number, extra: Record<string, unknown> = {}) => ({
    id: "exp-7",
    claimedAt: null,
    endsAt,
    ...extra,
  });

  it.each<[string, Record<string, unknown>, CommunityMemory, number]>([
    ["ended at the server's time", { name: "콩이", expedition: expedition(now + 5_000) }, {}, 1],
    ["still running by one millisecond", { expedition: expedition(now + 5_001) }, {}, 0],
    ["claimed", { expedition: expedition(now, { claimedAt: now }) }, {}, 0],
    ["announced before", { expedition: expedition(now) }, { lastExpeditionId: "exp-7" }, 0],
  ])("%s", async (_name, pet, memory, alerts) => {
    const { doors, recording } = harness(sync({ pet }), memory);
    await runCommunityTask(doors);
    expect(recording.recorded).toHaveLength(alerts);
  });

  it("is announced once, with the pet's name or 펫", async () => {
    for (const [name, body] of [
      ["콩이", "콩이의 탐사가 끝났어!"],
      [null, "펫의 탐사가 끝났어!"],
    ] as const) {
      const { doors, recording } = harness(sync({ pet: { name, expedition: expedition(now) } }));
      await runCommunityTask(doors);
      await runCommunityTask(doors);
      expect(recording.recorded).toEqual([
        {
          alert: {
            id: "pet-exp-7",
            kind: "other",
            title: "펫 탐사 완료!",
            body,
            createdAt: now,
            action: { type: "open-url", url: `${serverOrigin}/pomizell` },
          },
          category: "pet",
          texts: { title: "펫 탐사 완료!", body: "포미젤에서 탐사 보상을 확인해 주세요." },
        },
      ]);
      expect(recording.memory().lastExpeditionId).toBe("exp-7");
    }
  });
});

describe("the hunger warning", () => {
  it("fires at 20, stays quiet at 25, re-arms at 36 and fires again at 20", async () => {
    const recording = recordingDoors();
    const moments: string[] = [];
    let clock = now;
    for (const fullness of [20, 25, 36, 20, "low"]) {
      clock += 60_000;
      const { doors, seen } = harness(sync({ fullness }));
      await runCommunityTask({ ...doors, ...recording, now: () => clock });
      moments.push(
        `${fullness}:${seen.includes("sad") ? "sad" : "-"}:${recording.memory().hungerWarningActive}`,
      );
    }
    expect(moments).toEqual([
      "20:sad:true",
      "25:-:true",
      "36:-:false",
      "20:sad:true",
      "low:-:true",
    ]);
    expect(recording.recorded.map((entry) => entry.alert.id)).toEqual([
      `hungry-${now + 60_000}`,
      `hungry-${now + 240_000}`,
    ]);
    expect(recording.recorded[0]).toMatchObject({
      category: "hunger",
      alert: { title: "포미젤가 배고파요", body: "배가 꼬르륵… 포만감이 낮아졌어!" },
      texts: { title: "포미젤가 배고파요", body: "포만감이 20 이하예요. 맛있는 걸 챙겨 주세요!" },
    });
  });
});
