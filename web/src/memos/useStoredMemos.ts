import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import { askDiskFault } from "../storage/diskCheck";
import { createStoredCell } from "../storage/storedCell";
import type { StorageFault } from "../storage/storageFault";
import {
  keepUnsavedMemos,
  openMemoList,
  saveMemos,
  subscribeStoredMemos,
  type Memo,
} from "./memoStore";

type Update = Memo[] | ((current: Memo[]) => Memo[]);

export interface StoredMemos {
  memos: Memo[];
  /** True while a change made here is on screen but not stored (its write did not land). */
  saveFailed: boolean;
  /** Why, while `saveFailed`: storage refused it ("full"), or the disk did not take it. */
  saveFault: StorageFault | null;
  /** Replaces the list and writes it whole; false when the write did not land. */
  update(next: Update): boolean;
  /** The list as it is now, also inside a handler that resumed after an await. */
  current(): Memo[];
}

/**
 * The main window's memo list: opened from storage at start, written whole after every change
 * made here, and reloaded (not written back) when another window changes the stored list. A
 * memo that could not be stored stays on screen through such a reload until it is stored or
 * discarded here.
 */
export function useStoredMemos(): StoredMemos {
  const [cell] = useState(() =>
    createStoredCell(openMemoList(), (list: Memo[], again) => saveMemos(list, undefined, again), {
      keepUnsaved: keepUnsavedMemos,
      reachesDisk: askDiskFault,
    }),
  );
  const {
    value: memos,
    saveFailed,
    fault: saveFault,
  } = useSyncExternalStore(cell.subscribe, cell.get);

  useEffect(() => subscribeStoredMemos((list) => cell.take(list)), [cell]);
  useEffect(() => () => cell.stop(), [cell]);

  const update = useCallback(
    (next: Update) => cell.set(typeof next === "function" ? next(cell.get().value) : next),
    [cell],
  );
  const current = useCallback(() => cell.get().value, [cell]);
  return { memos, saveFailed, saveFault, update, current };
}
