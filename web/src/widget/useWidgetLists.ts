import { useCallback, useEffect, useMemo } from "react";
import type { BubbleMessage } from "../bubble/bubbleMessage";
import { openStickyNote as openStickyNoteWindow } from "../host/bridge";
import { useStoredMemos } from "../memos/useStoredMemos";
import { useStorageAtStart } from "../storage/storageAtStart";
import { unreadableStorageTexts, type StorageFault } from "../storage/storageFault";
import type { TodoItem } from "../todos/todoStore";
import type { ListUpdate, PanelLists } from "./panelContexts";

const unreadableBubbleMs = 30_000;

export interface WidgetTodoList {
  todos: TodoItem[];
  todoSaveFault: StorageFault | null;
  updateTodos(update: (todos: TodoItem[]) => TodoItem[]): boolean;
  currentTodos(): TodoItem[];
}

/**
 * The lists' context: the main window's memo list kept in storage, the sync engine's to-do list,
 * and the sticky-note window a memo opens (a bubble says so when it cannot open). When storage
 * could not be read at start, the bubble says so as well.
 */
export function useWidgetLists(
  { todos, todoSaveFault, updateTodos, currentTodos }: WidgetTodoList,
  showTransientBubble: (message: BubbleMessage, durationMs?: number) => void,
): PanelLists {
  const storedMemos = useStoredMemos();
  const { memos, update: setMemos, saveFault: memoSaveFault, current: currentMemos } = storedMemos;
  const { known: storageKnown, unreadable: unreadableAtStart } = useStorageAtStart();

  // Said in the bubble too, so that it is seen before a panel is opened.
  useEffect(() => {
    if (!unreadableAtStart) return;
    showTransientBubble(
      {
        id: "storage-unreadable",
        text: unreadableStorageTexts[unreadableAtStart],
        tone: "yellow",
      },
      unreadableBubbleMs,
    );
  }, [unreadableAtStart, showTransientBubble]);

  const openStickyNote = useCallback(
    async (memo: { id: string; pinned: boolean }) => {
      try {
        await openStickyNoteWindow({ noteId: memo.id, alwaysOnTop: memo.pinned });
      } catch {
        showTransientBubble({
          id: `sticky-error-${Date.now()}`,
          text: "포스트잇을 열지 못했어. 잠시 뒤 다시 눌러 줘!",
          tone: "yellow",
        });
      }
    },
    [showTransientBubble],
  );

  const setTodos = useCallback(
    (update: ListUpdate<TodoItem>) =>
      updateTodos((list) => (typeof update === "function" ? update(list) : update)),
    [updateTodos],
  );

  const currentLists = useCallback(
    () => ({ memos: currentMemos(), todos: currentTodos() }),
    [currentMemos, currentTodos],
  );

  return useMemo(
    () => ({
      memos,
      setMemos,
      memoSaveFault,
      openStickyNote,
      todos,
      setTodos,
      todoSaveFault,
      storageKnown,
      unreadableAtStart,
      currentLists,
    }),
    [
      memos,
      setMemos,
      memoSaveFault,
      openStickyNote,
      todos,
      setTodos,
      todoSaveFault,
      storageKnown,
      unreadableAtStart,
      currentLists,
    ],
  );
}
