import { useCallback, useEffect, useRef, useState } from "react";
import { openMemoList, saveMemos, subscribeStoredMemos, type Memo } from "./memoStore";

type Update = Memo[] | ((current: Memo[]) => Memo[]);

/**
 * The main window's memo list: opened from storage at start, written whole after every change
 * made here, and reloaded (not written back) when another window changes the stored list.
 */
export function useStoredMemos(): [Memo[], (update: Update) => void] {
  const [memos, setMemos] = useState<Memo[]>(() => openMemoList());
  const lastStored = useRef(memos);

  useEffect(
    () =>
      subscribeStoredMemos((list) => {
        lastStored.current = list;
        setMemos(list);
      }),
    [],
  );

  useEffect(() => {
    if (memos === lastStored.current) return;
    lastStored.current = memos;
    saveMemos(memos);
  }, [memos]);

  const update = useCallback(
    (next: Update) => setMemos((current) => (typeof next === "function" ? next(current) : next)),
    [],
  );
  return [memos, update];
}
