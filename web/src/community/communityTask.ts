import { isSameId, storedId } from "../alerts/storedId";
import { serverOrigin } from "../config/serverOrigin";
import type { MemoryDoors, RecordAlert } from "./recording";

// One pass of the community poll: the mascot's equipment, age cycle, scene and the server's clock,
// and the pet-expedition and hunger alerts.

export interface AgeCycle {
  cycleStartedAt: number;
  clockOffsetMs: number;
}

export interface CommunityDoors<Catalogue> extends MemoryDoors {
  syncCommunityState(): Promise<unknown>;
  fetchBackgroundCatalogue(): Promise<unknown>;
  isLive(): boolean;
  /** Given the server's `equipped` value; the widget keeps its normalised form. */
  setEquipment(equipped: unknown): void;
  setAgeCycle(cycle: AgeCycle): void;
  /** A valid background catalogue, or null. */
  parseBackgroundCatalogue(value: unknown): Catalogue | null;
  currentBackgroundCatalogue(): Catalogue;
  /** Makes the catalogue the widget's and stores it. */
  setBackgroundCatalogue(catalogue: Catalogue): void;
  hasBackground(catalogue: Catalogue, id: string): boolean;
  setBackgroundId(id: string): void;
  /** The server's time and its offset from the local clock. */
  setServerClock(serverNow: number, offsetMs: number): void;
  recordAlert: RecordAlert;
  /** The mascot looks sad for a moment. */
  showSad(): void;
  now(): number;
}

export const communityAnswerText = "커뮤니티 응답 형식이 올바르지 않아요.";

type Fields = Record<string, unknown>;

function fieldsOf(value: unknown): Fields | null {
  return value !== null && typeof value === "object" && !Array.isArray(value)
    ? (value as Fields)
    : null;
}

function isTime(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

function required<T>(value: T | null | undefined): T {
  if (value === null || value === undefined) throw new Error(communityAnswerText);
  return value;
}

const gamePage = () => `${serverOrigin}/pomizell`;

export const hungerAlarmLevel = 20;
export const hungerRearmLevel = 35;

export async function runCommunityTask<Catalogue>(doors: CommunityDoors<Catalogue>): Promise<void> {
  const [answer, backgrounds] = await Promise.all([
    doors.syncCommunityState(),
    doors.fetchBackgroundCatalogue().catch(() => null),
  ]);
  if (!doors.isLive()) return;
  const sync = fieldsOf(answer);
  const gameState = fieldsOf(sync?.gameState);

  if (gameState?.equipped !== undefined) doors.setEquipment(gameState.equipped);

  const state = required(gameState);
  const { cycleStartedAt, clockOffsetMs } = state;
  if (!isTime(cycleStartedAt) || !isTime(clockOffsetMs)) throw new Error(communityAnswerText);
  doors.setAgeCycle({ cycleStartedAt, clockOffsetMs });

  applyBackground(doors, [backgrounds, sync?.backgroundCatalog], state.backgroundId);

  const serverNow = sync?.serverNow;
  if (!isTime(serverNow)) throw new Error(communityAnswerText);
  doors.setServerClock(serverNow, serverNow - doors.now());

  announceFinishedExpedition(doors, fieldsOf(state.pet), serverNow);
  watchHunger(doors, state.fullness);
}

function applyBackground<Catalogue>(
  doors: CommunityDoors<Catalogue>,
  candidates: unknown[],
  backgroundId: unknown,
): void {
  let catalogue: Catalogue | null = null;
  for (const candidate of candidates) {
    catalogue = doors.parseBackgroundCatalogue(candidate);
    if (catalogue !== null) break;
  }
  if (catalogue !== null) doors.setBackgroundCatalogue(catalogue);
  const against = catalogue ?? doors.currentBackgroundCatalogue();
  if (typeof backgroundId === "string" && doors.hasBackground(against, backgroundId)) {
    doors.setBackgroundId(backgroundId);
  }
}

function announceFinishedExpedition<Catalogue>(
  doors: CommunityDoors<Catalogue>,
  pet: Fields | null,
  serverNow: number,
): void {
  const expedition = fieldsOf(pet?.expedition);
  if (!expedition) return;
  const { id, claimedAt, endsAt } = expedition;
  if (typeof id !== "string" || id === "" || claimedAt !== null) return;
  if (!isTime(endsAt) || endsAt > serverNow) return;
  if (isSameId(doors.memory().lastExpeditionId, id)) return;
  doors.updateRuntimeMemory({ lastExpeditionId: storedId(id) });
  const name = typeof pet?.name === "string" ? pet.name : "펫";
  doors.recordAlert(
    {
      id: `pet-${id}`,
      kind: "other",
      title: "펫 탐사 완료!",
      body: `${name}의 탐사가 끝났어!`,
      createdAt: doors.now(),
      action: { type: "open-url", url: gamePage() },
    },
    "pet",
    { title: "펫 탐사 완료!", body: "포미젤에서 탐사 보상을 확인해 주세요." },
  );
}

function watchHunger<Catalogue>(doors: CommunityDoors<Catalogue>, fullness: unknown): void {
  if (typeof fullness !== "number" || !Number.isFinite(fullness)) return;
  const warned = doors.memory().hungerWarningActive === true;
  if (fullness <= hungerAlarmLevel && !warned) {
    doors.updateRuntimeMemory({ hungerWarningActive: true });
    doors.showSad();
    const now = doors.now();
    doors.recordAlert(
      {
        id: `hungry-${now}`,
        kind: "other",
        title: "포미젤가 배고파요",
        body: "배가 꼬르륵… 포만감이 낮아졌어!",
        createdAt: now,
        action: { type: "open-url", url: gamePage() },
      },
      "hunger",
      { title: "포미젤가 배고파요", body: "포만감이 20 이하예요. 맛있는 걸 챙겨 주세요!" },
    );
  } else if (fullness >= hungerRearmLevel && warned) {
    doors.updateRuntimeMemory({ hungerWarningActive: false });
  }
}
