import { saveFailureTexts, type StorageFault } from "../storage/storageFault";

/** The failure line of a panel whose latest change did not reach the disk; nothing otherwise. */
export function SaveFailure({ fault }: { fault: StorageFault | null }) {
  if (!fault) return null;
  return (
    <p className="save-failure" role="alert">
      {saveFailureTexts[fault]}
    </p>
  );
}

/** In place of a list, when storage held nothing at start and cannot be written: not an empty list. */
export function UnreadableStorage({ text }: { text: string }) {
  return (
    <p className="save-failure storage-unreadable" role="alert">
      {text}
    </p>
  );
}
