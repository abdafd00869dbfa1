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

/** When the next reminder falls due after `now`, or null when no reminder is waiting. */
export function nextTodoDueAt(todos: readonly TodoItem[], now: number): number | null {
  let next: number | null = null;
  for (const todo of todos) {
    const waiting = !todo.completed && (todo.notifiedAt === null || todo.notifiedAt < todo.dueAt);
    if (waiting && todo.dueAt > now && (next === null || todo.dueAt < next)) next = todo.dueAt;
  }
  return next;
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
