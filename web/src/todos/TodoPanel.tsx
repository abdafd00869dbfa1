import { useState } from "react";
import { createId } from "../memos/memoStore";
import { CapacityWarning, UndoToast } from "../panels/CapacityWarning";
import { FieldGroup } from "../panels/FieldGroup";
import { SaveFailure, UnreadableStorage } from "../panels/SaveFailure";
import { holdKeysWhileComposing } from "../panels/keyboard";
import { removeEntries, restoreEntries, type RemovedEntry } from "../panels/listUndo";
import { useNow } from "../panels/useNow";
import { usePendingUndo } from "../panels/usePendingUndo";
import {
  dueTimeLabel,
  editedTodo,
  emptyTabTexts,
  newTodo,
  repeatBadge,
  snoozeMinutes,
  todoRepeatLabels,
  todosInTab,
  todoTabs,
} from "./todoPanel";
import {
  completeTodo,
  isTodoRepeat,
  isTodoInTab,
  localDateTimeParts,
  parseLocalDateTime,
  reopenTodo,
  snoozeTodo,
  todoCapacity,
  todoLimit,
  type TodoItem,
  type TodoRepeat,
  type TodoTab,
} from "./todoStore";
import { unreadableStorageTexts, type StorageFault } from "../storage/storageFault";
import "../panels/panelPieces.css";
import "../memos/MemoPanel.css";
import "./TodoPanel.css";

export interface TodoPanelProps {
  items: readonly TodoItem[];
  onChange(items: TodoItem[]): void;
  /** Why the latest change did not reach the disk, while it did not: the list says so. */
  saveFault?: StorageFault | null;
  /** Set when what is stored could not be read at start: said instead of an empty list. */
  /** False until the start's answer on storage is in: nothing is shown or taken before. */
  storageKnown?: boolean;
  unreadable?: StorageFault | null;
  onClose(): void;
}

interface TodoEdit {
  id: string;
  title: string;
  date: string;
  time: string;
  repeat: TodoRepeat;
}

interface PendingUndo {
  entries: RemovedEntry<TodoItem>[];
  message: string;
}

function RepeatChoice(props: {
  name: string;
  value: TodoRepeat;
  onChange(repeat: TodoRepeat): void;
}) {
  return (
    <select
      aria-label={props.name}
      value={props.value}
      onChange={(event) => {
        const repeat = event.currentTarget.value;
        if (isTodoRepeat(repeat)) props.onChange(repeat);
      }}
    >
      {todoRepeatLabels.map(([repeat, label]) => (
        <option key={repeat} value={repeat}>
          {label}
        </option>
      ))}
    </select>
  );
}

function EditForm(props: {
  edit: TodoEdit;
  onEdit(edit: TodoEdit | null): void;
  onSave(edit: TodoEdit): void;
}) {
  const { edit } = props;
  const submit = () => props.onSave(edit);
  return (
    <FieldGroup className="todo-edit-form" onSubmit={submit}>
      <input
        aria-label="할 일 내용 수정"
        autoFocus
        maxLength={80}
        value={edit.title}
        onKeyDown={holdKeysWhileComposing}
        onChange={(event) => props.onEdit({ ...edit, title: event.currentTarget.value })}
      />
      <div>
        <input
          type="date"
          aria-label="수정할 날짜"
          value={edit.date}
          onChange={(event) => props.onEdit({ ...edit, date: event.currentTarget.value })}
        />
        <input
          type="time"
          aria-label="수정할 시간"
          value={edit.time}
          onChange={(event) => props.onEdit({ ...edit, time: event.currentTarget.value })}
        />
        <RepeatChoice
          name="수정할 반복"
          value={edit.repeat}
          onChange={(repeat) => props.onEdit({ ...edit, repeat })}
        />
      </div>
      <div>
        <button type="button" disabled={edit.title.trim() === ""} onClick={submit}>
          저장
        </button>
        <button type="button" onClick={() => props.onEdit(null)}>
          취소
        </button>
      </div>
    </FieldGroup>
  );
}

function TodoEntry(props: {
  todo: TodoItem;
  edit: TodoEdit | null;
  onToggle(): void;
  onStartEdit(): void;
  onEdit(edit: TodoEdit | null): void;
  onSave(edit: TodoEdit): void;
  onSnooze(minutes: number): void;
  onDelete(): void;
}) {
  const { todo, edit } = props;
  const badge = repeatBadge(todo.repeat);
  return (
    <li data-completed={todo.completed}>
      <button
        type="button"
        className="todo-check"
        aria-label={todo.completed ? "완료 취소" : "완료"}
        onClick={props.onToggle}
      >
        {todo.completed ? "✓" : ""}
      </button>
      {edit ? (
        <EditForm edit={edit} onEdit={props.onEdit} onSave={props.onSave} />
      ) : (
        <>
          <div className="todo-copy">
            <strong>{todo.title}</strong>
            <span>{dueTimeLabel(todo.dueAt)}</span>
            {badge && <span className="todo-repeat">{badge}</span>}
          </div>
          <div className="todo-item-actions">
            <button type="button" onClick={props.onStartEdit}>
              수정
            </button>
            {!todo.completed && (
              <span className="todo-snooze">
                <span>미루기</span>
                {snoozeMinutes.map((minutes) => (
                  <button key={minutes} type="button" onClick={() => props.onSnooze(minutes)}>
                    {`${minutes}분`}
                  </button>
                ))}
              </span>
            )}
            <button
              type="button"
              className="todo-delete"
              aria-label="할 일 삭제"
              onClick={props.onDelete}
            >
              ×
            </button>
          </div>
        </>
      )}
    </li>
  );
}

/** The to-do list: add, complete, edit, snooze and delete to-dos in three tabs. */
export function TodoPanel({
  items,
  onChange,
  saveFault = null,
  storageKnown = true,
  unreadable = null,
  onClose,
}: TodoPanelProps) {
  const now = useNow();
  const [opened] = useState(() => localDateTimeParts(Date.now()));
  const [title, setTitle] = useState("");
  const [date, setDate] = useState(opened.date);
  const [time, setTime] = useState(opened.time);
  const [repeat, setRepeat] = useState<TodoRepeat>("none");
  const [tab, setTab] = useState<TodoTab>("today");
  const [edit, setEdit] = useState<TodoEdit | null>(null);
  const undo = usePendingUndo<PendingUndo>();

  // Lists not known yet, or not readable: no entry, and no empty list either.
  const unlisted = unreadable !== null || !storageKnown;
  const capacity = todoCapacity(items.length);
  const full = capacity.level === "full" || unlisted;
  const openCount = items.filter((todo) => !todo.completed).length;
  const completedCount = items.filter((todo) => todo.completed).length;
  const shown = todosInTab(items, tab, now);
  const listed = unlisted ? [] : shown;

  const replace = (id: string, change: (todo: TodoItem) => TodoItem) =>
    onChange(items.map((todo) => (todo.id === id ? change(todo) : todo)));

  const add = () => {
    const dueAt = parseLocalDateTime(date, time);
    if (title.trim() === "" || dueAt === null || full) return;
    const at = Date.now();
    onChange([...items, newTodo(title, dueAt, repeat, createId("todo"), at)]);
    setTitle("");
  };

  const startEdit = (todo: TodoItem) => {
    const parts = localDateTimeParts(todo.dueAt);
    setEdit({
      id: todo.id,
      title: todo.title,
      date: parts.date,
      time: parts.time,
      repeat: todo.repeat,
    });
  };

  const save = (saved: TodoEdit) => {
    const dueAt = parseLocalDateTime(saved.date, saved.time);
    if (saved.title.trim() === "" || dueAt === null) return;
    const at = Date.now();
    replace(saved.id, (todo) => editedTodo(todo, saved.title, dueAt, saved.repeat, at));
    setEdit(null);
  };

  const remove = (todo: TodoItem) => {
    const { list, removed } = removeEntries(items, (entry) => entry.id === todo.id);
    if (removed.length === 0) return;
    onChange(list);
    if (edit?.id === todo.id) setEdit(null);
    undo.offer({ entries: removed, message: "할 일을 삭제했어요." });
  };

  const clearCompleted = () => {
    const { list, removed } = removeEntries(items, (entry) => entry.completed);
    if (removed.length === 0) return;
    onChange(list);
    setEdit(null);
    undo.offer({ entries: removed, message: `완료한 할 일 ${removed.length}개를 삭제했어요.` });
  };

  const restore = () => {
    if (!undo.pending) return;
    onChange(restoreEntries(items, undo.pending.entries));
    undo.drop();
  };

  return (
    <section className="pixel-panel todo-panel">
      <header>
        <span>✓ TO DO LIST</span>
        <div className="panel-header-actions">
          <span>{unlisted ? "--" : openCount}</span>
          <button type="button" aria-label="할 일 닫기" onClick={onClose}>
            ×
          </button>
        </div>
      </header>

      <FieldGroup className="todo-compose" onSubmit={add}>
        <input
          maxLength={80}
          placeholder="할 일을 입력해 줘…"
          value={title}
          onKeyDown={holdKeysWhileComposing}
          onChange={(event) => setTitle(event.currentTarget.value)}
        />
        <div>
          <input
            type="date"
            aria-label="할 일 날짜"
            value={date}
            onChange={(event) => setDate(event.currentTarget.value)}
          />
          <input
            type="time"
            aria-label="할 일 시간"
            value={time}
            onChange={(event) => setTime(event.currentTarget.value)}
          />
          <RepeatChoice name="할 일 반복" value={repeat} onChange={setRepeat} />
          <button
            type="button"
            className="todo-add"
            disabled={title.trim() === "" || full}
            onClick={add}
          >
            추가
          </button>
        </div>
      </FieldGroup>

      <SaveFailure fault={unreadable ? null : saveFault} />
      {unreadable && <UnreadableStorage text={unreadableStorageTexts[unreadable]} />}
      <CapacityWarning
        capacity={capacity}
        full={`할 일 권장 한도 ${todoLimit}개에 도달했어요. 완료 항목을 백업하거나 정리해 주세요.`}
        near={(remaining) => `할 일을 ${remaining}개 더 저장하면 권장 한도에 도달해요.`}
      />

      {!unlisted && (
        <div className="todo-tabs">
          <div className="todo-tab-list" role="tablist" aria-label="할 일 보기">
            {todoTabs.map(([value, label]) => (
              <button
                key={value}
                type="button"
                role="tab"
                aria-selected={tab === value}
                data-active={tab === value}
                onClick={() => setTab(value)}
              >
                {label} <b>{items.filter((todo) => isTodoInTab(todo, value, now)).length}</b>
              </button>
            ))}
          </div>
          {completedCount > 0 && (
            <button type="button" className="todo-clear-completed" onClick={clearCompleted}>
              완료 비우기
            </button>
          )}
        </div>
      )}

      <ul className="todo-list">
        {listed.map((todo) => (
          <TodoEntry
            key={todo.id}
            todo={todo}
            edit={edit?.id === todo.id ? edit : null}
            onToggle={() =>
              replace(todo.id, (entry) => {
                const at = Date.now();
                return entry.completed ? reopenTodo(entry, at) : completeTodo(entry, at);
              })
            }
            onStartEdit={() => startEdit(todo)}
            onEdit={setEdit}
            onSave={save}
            onSnooze={(minutes) =>
              replace(todo.id, (entry) => snoozeTodo(entry, minutes, Date.now()))
            }
            onDelete={() => remove(todo)}
          />
        ))}
        {shown.length === 0 && !unlisted && <li className="panel-empty">{emptyTabTexts[tab]}</li>}
      </ul>

      {undo.pending && <UndoToast message={undo.pending.message} onUndo={restore} />}
    </section>
  );
}
