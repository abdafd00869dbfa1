import { isTodoDue, markTodoNotified, type TodoItem } from "../todos/todoStore";
import type { RuleAlert } from "./recordAlert";

const todoAlertTitle = "포미젤 할 일 알림";

/** A to-do's reminder: the to-do's id and the due time it was raised for. */
export interface TodoReminder {
  id: string;
  dueAt: number;
}

/** The to-dos whose reminder is due, earliest due first (equals in list order). */
export function dueTodos(todos: readonly TodoItem[], now: number): TodoItem[] {
  return todos.filter((todo) => isTodoDue(todo, now)).sort((a, b) => a.dueAt - b.dueAt);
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

/** The list with each to-do whose reminder was raised, while it is still due, marked reminded. */
export function markTodosReminded(
  list: readonly TodoItem[],
  reminders: readonly TodoReminder[],
  now: number,
): TodoItem[] {
  const raised = new Set(reminders.map(({ id, dueAt }) => `${dueAt}:${id}`));
  return list.map((todo) =>
    raised.has(`${todo.dueAt}:${todo.id}`) && isTodoDue(todo, now)
      ? markTodoNotified(todo, now)
      : todo,
  );
}
