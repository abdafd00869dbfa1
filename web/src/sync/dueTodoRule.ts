import { isTodoDue, type TodoItem } from "../todos/todoStore";
import type { RuleAlert } from "./recordAlert";

const todoAlertTitle = "포미젤 할 일 알림";

/** The to-do whose reminder is due with the earliest due time (the first of equals), or none. */
export function firstDueTodo(todos: readonly TodoItem[], now: number): TodoItem | null {
  let first: TodoItem | null = null;
  for (const todo of todos) {
    if (isTodoDue(todo, now) && (first === null || todo.dueAt < first.dueAt)) first = todo;
  }
  return first;
}

export function dueTodoAlert(todo: TodoItem, now: number): RuleAlert {
  return {
    category: "todo",
    alert: {
      id: `todo-${todo.id}-${todo.dueAt}`,
      kind: "todo",
      title: todoAlertTitle,
      body: todo.title,
      createdAt: now,
      action: { type: "complete-todo", taskId: todo.id, dueAt: todo.dueAt },
    },
    texts: { title: todoAlertTitle, body: todo.title },
  };
}
