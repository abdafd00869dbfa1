import { useCallback, useMemo } from "react";
import type { BubbleMessage } from "../bubble/bubbleMessage";
import { openStickyNote as openStickyNoteWindow } from "../host/bridge";
import { useStoredMemos } from "../memos/useStoredMemos";
import { useUnreadableAtStart } from "../panels/storageHealth";
import type { StorageFault } from "../storage/storageFault";
import type { TodoItem } from "../todos/todoStore";
import type { ListUpdate, PanelLists } from "./panelContexts";

export interface WidgetTodoList {
  todos: TodoItem[];
  todoSaveFault: StorageFault | null;
  updateTodos(update: (todos: TodoItem[]) => TodoItem[]): boolean;
  currentTodos(): TodoItem[];
}

/**
 * The lists' context: the main window's memo list kept in storage, the sync engine's to-do list,
 * and the sticky-note window a memo opens (a bubble says so when it cannot open).
 */
export function useWidgetLists(
  { todos, todoSaveFault, updateTodos, currentTodos }: WidgetTodoList,
  showTransientBubble: (message: BubbleMessage) => void,
): PanelLists {
  const storedMemos = useStoredMemos();
  const { memos, update: setMemos, saveFault: memoSaveFault, current: currentMemos } = storedMemos;
  const unreadableAtStart = useUnreadableAtStart();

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
      unreadableAtStart,
      currentLists,
    ],
  );
}
