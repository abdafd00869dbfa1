import type { Alert } from "../alerts/alert";
import { BackoffPoller, pageTimers, type PollScheduler } from "../alerts/backoffPoller";
import { wakePollerOnActivity } from "../alerts/wakePollerOnActivity";
import { storedId } from "../alerts/storedId";
import { videoChannelId } from "../config/buildSettings";
import { checkReply, fetchDesktopSnapshot, lookupOpenRoom } from "../server/endpoints";
import type { ReplyState } from "../server/replyState";
import { isCompleteAccessCode, type Settings } from "../settings/settings";
import type { TodoItem } from "../todos/todoStore";
import { dueTodoAlert, dueTodos, nextTodoDueAt, type TodoReminder } from "./dueTodoRule";
import {
  recordAlert,
  recordAlerts,
  sendAlertNotification,
  type AlertHistoryCell,
  type Notify,
  type RecordOutcome,
  type RuleAlert,
} from "./recordAlert";
import { replyRule } from "./replyRule";
import type { RuntimeMemoryCell, RuntimeMemoryPatch } from "./runtimeMemory";
import {
  channelRule,
  markLiveAlertsRead,
  planRoomLookups,
  readAnnouncement,
  readChannel,
  readLastSuccessfulSync,
  readSnapshotRooms,
  roomRule,
  scheduleRule,
} from "./snapshotRules";

// The main widget's server sync and alert rules, started once at mount:
//
//   const engine = startSync({ settings, todos, markTodoNotified, history, memory, ... });
//   engine.todosChanged();     // after every change of the to-do list
//   engine.settingsChanged();  // after every change of the settings (the reply poller follows the code)
//   engine.stop();             // at unmount
//
// The snapshot poller (1 to 5 min) and the reply poller (2 to 10 min, only while the settings
// hold a six-digit access code) start with an immediate run and wake on focus, visibility and the
// host's sync request; the due-to-do check runs at once, at the next due time, soon after every
// change of the list or the settings, and on the same wake-ups as the pollers, which also catch a
// change of the system clock (the host's sync request comes every minute). Every rule reads the
// settings, the to-dos and the history through the getters, so what it reads is the latest, not
// what was known at mount. `useSyncEngine` wraps this for React. The history is a synchronous cell
// (`createAlertHistoryCell`) whose ids are the seen alert ids.
//
// A change of the to-dos or the settings never runs the check inside itself: the check follows
// on the page's next turn, after the change has been rendered. One check records every to-do that
// is due, earliest due first, with one write of the history and one of the to-do list, so a burst
// of due to-dos (an import, a long time closed) costs one check, not a chain of updates; of a
// burst over 100 the history keeps the latest recorded, and only those notify.

export interface SyncServer {
  fetchDesktopSnapshot(): Promise<unknown>;
  lookupOpenRoom(gameId: string): Promise<string | null>;
  checkReply(accessCode: string): Promise<ReplyState>;
}

export interface SyncOptions {
  /** The latest settings. */
  settings(): Settings;
  /** The latest to-do list. */
  todos(): readonly TodoItem[];
  /**
   * Replace in the widget's list each to-do with one of these ids and due times, while its
   * reminder is still due, by `markTodoNotified`(it, now), and store the list once.
   */
  markTodosNotified(reminders: readonly TodoReminder[], now: number): unknown;
  history: AlertHistoryCell;
  memory: RuntimeMemoryCell;
  /** The snapshot's `lastSuccessfulSync`, when it has one. */
  onLastSync?(time: number): void;
  /** The active alert, when `test` holds for it, is shown no more: the bubble returns to the clock. */
  withdrawActiveAlert?(test: (alert: Alert) => boolean): void;
  server?: SyncServer;
  notify?: Notify;
  now?: () => number;
  scheduler?: PollScheduler;
  wake?: (poller: Pick<BackoffPoller, "wakeIfDue">) => () => void;
  channelId?: string;
}

export interface SyncEngine {
  /** The recording step, for the rules of other polls as well. */
  recordAlert(rule: RuleAlert): RecordOutcome;
  updateRuntimeMemory(patch: RuntimeMemoryPatch): void;
  todosChanged(): void;
  settingsChanged(): void;
  stop(): void;
}

const defaultServer: SyncServer = { fetchDesktopSnapshot, lookupOpenRoom, checkReply };

/** The longest delay a page timer keeps (a longer one would fire at once). */
const longestTimerMs = 2_147_483_647;

function hasKeys(patch: RuntimeMemoryPatch): boolean {
  return Object.keys(patch).length > 0;
}

/** The snapshot, reply and due-to-do runners around the rules, sharing one recorder. */
export function createSyncTasks(options: SyncOptions, active: () => boolean) {
  const server = options.server ?? defaultServer;
  const now = options.now ?? Date.now;
  const channelId = options.channelId ?? videoChannelId;
  const { history, memory } = options;
  const recorder = {
    settings: options.settings,
    history,
    notify: options.notify ?? sendAlertNotification,
    now,
  };
  let lastOfflineLookupAt = 0;

  const record = (rule: RuleAlert) => recordAlert(recorder, rule);
  const updateMemory = (patch: RuntimeMemoryPatch) => {
    if (hasKeys(patch)) memory.update(patch);
  };

  async function lookUpRooms(gameIds: readonly string[]) {
    const codes = await Promise.all(
      gameIds.map((id) => server.lookupOpenRoom(id).catch(() => null)),
    );
    return new Map(gameIds.map((id, index) => [id, codes[index] ?? null]));
  }

  async function runSnapshotTask(): Promise<void> {
    const answer = await server.fetchDesktopSnapshot();
    if (!active()) return;
    const lastSync = readLastSuccessfulSync(answer);
    if (lastSync !== null) options.onLastSync?.(lastSync);

    const rooms = readSnapshotRooms(answer);
    const plan = planRoomLookups(rooms, memory.get(), lastOfflineLookupAt, now());
    if (plan.offlineLookup) lastOfflineLookupAt = now();
    const found = await lookUpRooms(plan.lookups);
    if (!active()) return;
    const roomResult = roomRule(rooms, plan, found, memory.get(), now());
    roomResult.alerts.forEach(record);
    updateMemory(roomResult.patch);

    const schedule = scheduleRule(readAnnouncement(answer), memory.get(), history.get(), now());
    if (schedule.removedIds.length > 0) {
      const removed = new Set(schedule.removedIds);
      history.set(history.get().filter((alert) => !removed.has(alert.id)));
      options.withdrawActiveAlert?.((alert) => removed.has(alert.id));
    }
    updateMemory(schedule.patch);
    schedule.alerts.forEach(record);

    const channel = channelRule(readChannel(answer, channelId), memory.get(), channelId, now());
    updateMemory(channel.patch);
    channel.alerts.forEach(record);
    if (channel.liveEnded) {
      const list = history.get();
      const marked = markLiveAlertsRead(list, now());
      if (marked.some((alert, index) => alert !== list[index])) history.set(marked);
      options.withdrawActiveAlert?.((alert) => alert.kind === "live");
    }
  }

  async function runReplyTask(accessCode: string, stillWanted = active): Promise<void> {
    const state = await server.checkReply(accessCode);
    if (!stillWanted()) return;
    const result = replyRule(state, memory.get(), now());
    updateMemory(result.patch);
    result.alerts.forEach(record);
  }

  // A reminder whose alert this run holds but web storage did not take: its to-do is not marked
  // reminded in the stored list (after a restart, without the alert, it reminds again), and it is
  // not reminded again while the alert is shown. Once a later write stores the alert, the next
  // check marks the to-do.
  function awaitsStorage(todo: TodoItem, time: number): boolean {
    const id = storedId(dueTodoAlert(todo, time).alert.id);
    return !history.isStored(id) && history.get().some((alert) => alert.id === id);
  }

  /**
   * Records the alert of every due to-do, the earliest due first, and marks each to-do reminded
   * unless its alert waits for storage; the number of to-dos announced, that is whose alert the
   * history holds after the check. A to-do whose alert the history already held is marked without
   * a second alert, and so is one whose alert was pushed out of the history's 100 by later ones
   * of the same check: the history keeps no more.
   */
  function checkDueTodos(): number {
    if (!options.settings().notificationCategories.todo) return 0;
    const time = now();
    const due = dueTodos(options.todos(), time).filter((todo) => !awaitsStorage(todo, time));
    if (due.length === 0) return 0;
    const outcomes = recordAlerts(
      recorder,
      due.map((todo) => dueTodoAlert(todo, time)),
    );
    const reminded = due.filter((todo) => !awaitsStorage(todo, time));
    if (reminded.length > 0) {
      options.markTodosNotified(
        reminded.map(({ id, dueAt }) => ({ id, dueAt })),
        time,
      );
    }
    return outcomes.filter((outcome) => outcome === "kept" || outcome === "kept-unstored").length;
  }

  return { record, updateMemory, runSnapshotTask, runReplyTask, checkDueTodos };
}

export function startSync(options: SyncOptions): SyncEngine {
  const scheduler = options.scheduler ?? pageTimers;
  const wake = options.wake ?? wakePollerOnActivity;
  const now = options.now ?? Date.now;
  let running = true;
  const tasks = createSyncTasks(options, () => running);

  const snapshotPoller = new BackoffPoller({
    baseIntervalMs: 60_000,
    maxIntervalMs: 300_000,
    task: tasks.runSnapshotTask,
    scheduler,
    now: options.now,
  });
  snapshotPoller.start();
  const endSnapshotWake = wake(snapshotPoller);

  let reply: { code: string; poller: BackoffPoller; endWake: () => void } | null = null;
  function stopReplyPoller() {
    reply?.poller.stop();
    reply?.endWake();
    reply = null;
  }
  function followAccessCode() {
    const code = options.settings().messageAccessCode;
    const wanted = isCompleteAccessCode(code) ? code : null;
    if (wanted === (reply?.code ?? null)) return;
    stopReplyPoller();
    if (wanted === null) return;
    const poller: BackoffPoller = new BackoffPoller({
      baseIntervalMs: 120_000,
      maxIntervalMs: 600_000,
      task: (): Promise<void> =>
        tasks.runReplyTask(wanted, () => running && reply?.poller === poller),
      scheduler,
      now: options.now,
    });
    reply = { code: wanted, poller, endWake: () => undefined };
    poller.start();
    reply.endWake = wake(poller);
  }
  followAccessCode();

  let dueTimer: unknown = null;
  function clearDueTimer() {
    if (dueTimer !== null) scheduler.clearTimeout(dueTimer);
    dueTimer = null;
  }
  function setDueTimer(ms: number) {
    clearDueTimer();
    dueTimer = scheduler.setTimeout(runDueTodoCheck, Math.min(ms, longestTimerMs));
  }
  function runDueTodoCheck() {
    if (!running) return;
    clearDueTimer();
    tasks.checkDueTodos();
    // The to-dos the check marked come back through `todosChanged` once the list has been drawn,
    // and that checks again; until then, wait for the next due to-do, unless the change was
    // reported at once and has set the timer already.
    if (running && dueTimer === null) waitForNextDueTodo();
  }
  // No timer while no reminder waits: an idle widget does not wake for nothing.
  function waitForNextDueTodo() {
    const time = now();
    const next = nextTodoDueAt(options.todos(), time);
    if (next !== null) setDueTimer(next - time);
  }
  function checkSoon() {
    if (running) setDueTimer(0);
  }
  runDueTodoCheck();
  const endDueTodoWake = wake({
    wakeIfDue: () => {
      runDueTodoCheck();
      return true;
    },
  });

  return {
    recordAlert: tasks.record,
    updateRuntimeMemory: tasks.updateMemory,
    todosChanged: checkSoon,
    settingsChanged: () => {
      if (!running) return;
      followAccessCode();
      checkSoon();
    },
    stop() {
      running = false;
      snapshotPoller.stop();
      endSnapshotWake();
      stopReplyPoller();
      endDueTodoWake();
      clearDueTimer();
    },
  };
}
