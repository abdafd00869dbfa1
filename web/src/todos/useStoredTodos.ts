import { useCallback, useEffect, useRef, useState } from "react";
import { openTodoList, saveTodos, type TodoItem } from "./todoStore";

type Update = TodoItem[] | ((current: TodoItem[]) => TodoItem[]);

/** The main window's to-do list: opened from storage at start, written whole after every change. */
export function useStoredTodos(): [TodoItem[], (update: Update) => void] {
  const [todos, setTodos] = useState<TodoItem[]>(() => openTodoList());
  const lastStored = useRef(todos);

  useEffect(() => {
    if (todos === lastStored.current) return;
    lastStored.current = todos;
    saveTodos(todos);
  }, [todos]);

  const update = useCallback(
    (next: Update) => setTodos((current) => (typeof next === "function" ? next(current) : next)),
    [],
  );
  return [todos, update];
}
