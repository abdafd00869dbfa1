import type { CommunityMemory, NewAlert, NotificationTexts } from "./recording";
import type { NotificationCategory } from "../settings/settings";

export interface Recorded {
  alert: NewAlert;
  category: NotificationCategory;
  texts?: NotificationTexts;
}

/** A memory and a recording step that keep what the rules did, for tests. */
export function recordingDoors(initial: CommunityMemory = {}) {
  let memory: CommunityMemory = { ...initial };
  const recorded: Recorded[] = [];
  return {
    recorded,
    memory: () => memory,
    updateRuntimeMemory: (patch: CommunityMemory) => {
      memory = { ...memory, ...patch };
    },
    recordAlert: (alert: NewAlert, category: NotificationCategory, texts?: NotificationTexts) => {
      recorded.push({ alert, category, texts });
    },
  };
}
