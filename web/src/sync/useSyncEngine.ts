import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  useSyncExternalStore,
} from "react";
import type { Alert } from "../alerts/alert";
import type { Settings } from "../settings/settings";
import { askDiskFault } from "../storage/diskCheck";
import { createStoredCell } from "../storage/storedCell";
import type { StorageFault } from "../storage/storageFault";
import { openTodoList, saveTodos, type TodoItem } from "../todos/todoStore";
import {
  createAlertHistoryCell,
  type AlertHistoryCell,
  type RecordOutcome,
  type RuleAlert,
} from "./recordAlert";
import {
  createRuntimeMemoryCell,
  type RuntimeMemoryCell,
  type RuntimeMemoryPatch,
} from "./runtimeMemory";
import { markTodosReminded } from "./dueTodoRule";
import { startSync, type SyncEngine } from "./syncEngine";

// The main widget's sync, alerts and to-dos for React. Call it once, in the main widget:
//
//   const { settings } = useSettings();
//   const sync = useSyncEngine(settings, { withdrawActiveAlert, onLastSync });
//
// It holds the alert history (`alerts`, changed only through `updateAlerts`) and the to-do list
// (`todos`, changed through `updateTodos`; every change is stored at once, `todoSaveFailed` tells
// whether the latest write did not land, on the disk too, and `todoSaveFault` why; an unreadable
// stored list stays untouched until the first change). At mount it starts the snapshot and reply polls and the
// due-to-do check (see `startSync`); at unmount it stops them. The rules always read the latest
// settings and events given here. `recordAlert` and `updateRuntimeMemory` serve the rules of the
// other polls.

export interface SyncEvents {
  /** The active alert, when `test` holds for it, is shown no more: the bubble returns to the clock. */
  withdrawActiveAlert?(test: (alert: Alert) => boolean): void;
  /** The snapshot's `lastSuccessfulSync`, in milliseconds since the epoch. */
  onLastSync?(time: number): void;
}

export interface SyncState {
  alerts: Alert[];
  updateAlerts(update: (alerts: Alert[]) => Alert[]): void;
  todos: TodoItem[];
  /** True while the latest write of the to-do list did not land. */
  todoSaveFailed: boolean;
  /** Why, while `todoSaveFailed`. */
  todoSaveFault: StorageFault | null;
  /** Replaces the to-do list by an update of the latest one and stores it; false when the write did not land. */
  updateTodos(update: (todos: TodoItem[]) => TodoItem[]): boolean;
  /** The to-do list as it is now. */
  currentTodos(): TodoItem[];
  recordAlert(rule: RuleAlert): RecordOutcome;
  runtimeMemory: RuntimeMemoryCell;
  updateRuntimeMemory(patch: RuntimeMemoryPatch): void;
}

export function useSyncEngine(settings: Settings, events: SyncEvents = {}): SyncState {
  const [history] = useState<AlertHistoryCell>(() => createAlertHistoryCell());
  const [memory] = useState<RuntimeMemoryCell>(() => createRuntimeMemoryCell());
  const alerts = useSyncExternalStore(history.subscribe, history.get);
  const [todoCell] = useState(() =>
    createStoredCell(
      openTodoList(),
      (list: TodoItem[], again) => saveTodos(list, undefined, again),
      { reachesDisk: askDiskFault },
    ),
  );
  const {
    value: todos,
    saveFailed: todoSaveFailed,
    fault: todoSaveFault,
  } = useSyncExternalStore(todoCell.subscribe, todoCell.get);
  useEffect(() => () => todoCell.stop(), [todoCell]);
  const latest = useRef({ settings, events });
  useLayoutEffect(() => {
    latest.current = { settings, events };
  });
  const engine = useRef<SyncEngine | null>(null);

  const updateTodos = useCallback(
    (update: (list: TodoItem[]) => TodoItem[]) => todoCell.set(update(todoCell.get().value)),
    [todoCell],
  );
  const currentTodos = useCallback(() => todoCell.get().value, [todoCell]);

  useEffect(() => {
    const started = startSync({
      settings: () => latest.current.settings,
      todos: currentTodos,
      markTodosNotified: (reminders, now) =>
        updateTodos((list) => markTodosReminded(list, reminders, now)),
      history,
      memory,
      onLastSync: (time) => latest.current.events.onLastSync?.(time),
      withdrawActiveAlert: (test) => latest.current.events.withdrawActiveAlert?.(test),
    });
    engine.current = started;
    return () => {
      started.stop();
      if (engine.current === started) engine.current = null;
    };
  }, [history, memory, currentTodos, updateTodos]);

  useEffect(() => {
    engine.current?.todosChanged();
  }, [todos]);

  useEffect(() => {
    engine.current?.settingsChanged();
  }, [settings]);

  const updateAlerts = useCallback(
    (update: (list: Alert[]) => Alert[]) => history.set(update(history.get())),
    [history],
  );
  const recordAlert = useCallback(
    (rule: RuleAlert): RecordOutcome => engine.current?.recordAlert(rule) ?? "refused",
    [],
  );
  const updateRuntimeMemory = useCallback(
    (patch: RuntimeMemoryPatch) => memory.update(patch),
    [memory],
  );

  return {
    alerts,
    updateAlerts,
    todos,
    todoSaveFailed,
    todoSaveFault,
    updateTodos,
    currentTodos,
    recordAlert,
    runtimeMemory: memory,
    updateRuntimeMemory,
  };
}
