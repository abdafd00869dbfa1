import type { Alert } from "../alerts/alert";
import type { NotificationCategory } from "../settings/settings";

// What the community and catalogue rules need from the widget's recording step and memory.

export type NewAlert = Omit<Alert, "readAt">;

export interface NotificationTexts {
  title: string;
  body: string;
}

export type RecordAlert = (
  alert: NewAlert,
  category: NotificationCategory,
  texts?: NotificationTexts,
) => void;

/** The keys of the runtime memory that these rules read and write. */
export interface CommunityMemory {
  lastExpeditionId?: string;
  hungerWarningActive?: boolean;
  seenShopUpdateIds?: string[];
}

export interface MemoryDoors {
  memory(): CommunityMemory;
  updateRuntimeMemory(patch: CommunityMemory): void;
}
