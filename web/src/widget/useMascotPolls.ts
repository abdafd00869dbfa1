import { useEffect, useRef, useState } from "react";
import { BackoffPoller } from "../alerts/backoffPoller";
import { wakePollerOnActivity } from "../alerts/wakePollerOnActivity";
import { emptyAvatarCatalogue, type AvatarCatalogue } from "../avatar/catalogue";
import { fetchAvatarCatalogue } from "../avatar/catalogueRequest";
import type { AgeCycle } from "../avatar/composeAge14";
import { defaultEquipment, normalizeEquipment, type Equipment } from "../avatar/equipment";
import { runCatalogueTask } from "../community/catalogueTask";
import { runCommunityTask } from "../community/communityTask";
import type { MemoryDoors, RecordAlert } from "../community/recording";
import {
  isKnownBackground,
  loadBackgroundCatalogue,
  parseBackgroundCatalogue,
  saveBackgroundCatalogue,
  type BackgroundCatalogue,
} from "../scene/backgroundCatalogue";
import { fetchBackgroundCatalogue, syncCommunityState } from "../server/endpoints";

// The two polls that feed the mascot's picture: the community sync (equipment, age cycle, scene,
// server clock; pet and hunger alerts) and the avatar catalogue (items; shop alerts).

const minute = 60_000;

export interface MascotPollDoors extends MemoryDoors {
  recordAlert: RecordAlert;
  shopCategoryOn(): boolean;
  /** The server's time and its offset from the local clock. */
  setServerClock(serverNow: number, offsetMs: number): void;
  showSad(): void;
}

export interface MascotState {
  equipment: Equipment;
  ageCycle: AgeCycle | null;
  backgroundId: string;
  backgroundCatalogue: BackgroundCatalogue;
  catalogue: AvatarCatalogue;
  catalogueReady: boolean;
  /** Asks the catalogue poll to run now; false when it cannot. */
  refreshCatalogue(): boolean;
}

export function useMascotPolls(doors: MascotPollDoors): MascotState {
  const [equipment, setEquipment] = useState<Equipment>(defaultEquipment);
  const [ageCycle, setAgeCycle] = useState<AgeCycle | null>(null);
  const [backgroundId, setBackgroundId] = useState("room");
  const [backgroundCatalogue, setBackgroundCatalogue] = useState(loadBackgroundCatalogue);
  const [catalogue, setCatalogue] = useState<AvatarCatalogue>(emptyAvatarCatalogue);
  const [catalogueReady, setCatalogueReady] = useState(false);
  const doorsRef = useRef(doors);
  const backgroundsRef = useRef(backgroundCatalogue);
  const cataloguePoller = useRef<BackoffPoller | null>(null);

  useEffect(() => {
    doorsRef.current = doors;
  });

  useEffect(() => {
    let live = true;
    const isLive = () => live;
    const memory: MemoryDoors = {
      memory: () => doorsRef.current.memory(),
      updateRuntimeMemory: (patch) => doorsRef.current.updateRuntimeMemory(patch),
    };
    const recordAlert: RecordAlert = (...args) => doorsRef.current.recordAlert(...args);

    const community = new BackoffPoller({
      baseIntervalMs: 2 * minute,
      maxIntervalMs: 10 * minute,
      task: () =>
        runCommunityTask<BackgroundCatalogue>({
          ...memory,
          recordAlert,
          syncCommunityState,
          fetchBackgroundCatalogue,
          isLive,
          setEquipment: (equipped) => setEquipment(normalizeEquipment(equipped)),
          setAgeCycle,
          parseBackgroundCatalogue,
          currentBackgroundCatalogue: () => backgroundsRef.current,
          setBackgroundCatalogue: (next) => {
            backgroundsRef.current = next;
            setBackgroundCatalogue(next);
            saveBackgroundCatalogue(next);
          },
          hasBackground: (given, id) => isKnownBackground(id, given),
          setBackgroundId,
          setServerClock: (serverNow, offset) => doorsRef.current.setServerClock(serverNow, offset),
          showSad: () => doorsRef.current.showSad(),
          now: Date.now,
        }),
    });

    const catalogueRun = new BackoffPoller({
      baseIntervalMs: 5 * minute,
      maxIntervalMs: 30 * minute,
      task: () =>
        runCatalogueTask({
          ...memory,
          recordAlert,
          fetchAvatarCatalogue,
          isLive,
          setCatalogue: (lists) => {
            setCatalogue(lists);
            setCatalogueReady(true);
          },
          shopCategoryOn: () => doorsRef.current.shopCategoryOn(),
        }),
    });
    cataloguePoller.current = catalogueRun;

    catalogueRun.start({ immediate: true });
    community.start({ immediate: true });
    const endWakes = [wakePollerOnActivity(catalogueRun), wakePollerOnActivity(community)];
    return () => {
      live = false;
      community.stop();
      catalogueRun.stop();
      if (cataloguePoller.current === catalogueRun) cataloguePoller.current = null;
      for (const end of endWakes) end();
    };
  }, []);

  return {
    equipment,
    ageCycle,
    backgroundId,
    backgroundCatalogue,
    catalogue,
    catalogueReady,
    refreshCatalogue: () => cataloguePoller.current?.requestImmediate() ?? false,
  };
}
