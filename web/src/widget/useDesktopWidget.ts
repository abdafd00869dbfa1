import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Alert } from "../alerts/alert";
import { countUnreadAlerts, markAlertRead } from "../alerts/alertHistory";
import { avatarAge, type AvatarAge } from "../avatar/composeAge14";
import {
  randomTapExpression,
  type AvatarExpression,
  type TapOverlay,
} from "../avatar/composeAge18";
import { useUnknownEquipmentRefresh } from "../avatar/useUnknownEquipmentRefresh";
import type { BubbleMessage } from "../bubble/bubbleMessage";
import { momentSpeechLines } from "../bubble/momentSpeechLines";
import type { RecordAlert } from "../community/recording";
import {
  disposeWhenReady,
  hasHost,
  hideCurrentWindow,
  launchGame as openGamePage,
  openLink,
  openReplyWindow,
  startResizeFromSouthEast,
  subscribeCloseRequested,
} from "../host/bridge";
import { subscribeNotificationClicks } from "../notifications/notifications";
import { fetchDialogue, lookupOpenRoom } from "../server/endpoints";
import { useSettings } from "../settings/useSettings";
import { useSettingsSwitches } from "../settings/useSettingsSwitches";
import { useSyncEngine } from "../sync/useSyncEngine";
import { completeTodo as completedTodo, type TodoItem } from "../todos/todoStore";
import { useUpdateLabel } from "../update/useUpdateLabel";
import { useUsageReport } from "../update/useUsageReport";
import { alertToShow, cheersMascot } from "./alertChoice";
import {
  oldestUnreadReply,
  openReplyWith,
  performAlertAction,
  roomWaitBubble,
} from "./alertActions";
import { togglePanel, type OpenPanel, type PanelName } from "./panels";
import { pickTapLine, speechLinesFrom, tapLinePool } from "./tapLines";
import { useBubble } from "./useBubble";
import { useMascotPolls } from "./useMascotPolls";
import { usePageVisible } from "./usePageVisible";
import type { PanelContexts, PanelSettings } from "./panelContexts";
import { useAlertCentre } from "./useAlertCentre";
import { useWidgetLists } from "./useWidgetLists";

const ignore = (): void => undefined;
const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The latest value, for handlers that resume after an await. */
function useLatest<T>(value: T) {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}

function syncTime(time: number | string): number | null {
  const value = typeof time === "number" ? time : Date.parse(time);
  return Number.isFinite(value) ? value : null;
}

/** The to-do list with the open to-do of that id and due time completed. */
export function completeMatchingTodo(
  todos: readonly TodoItem[],
  taskId: string,
  dueAt: number,
  now: number,
): TodoItem[] {
  return todos.map((todo) =>
    todo.id === taskId && !todo.completed && todo.dueAt === dueAt ? completedTodo(todo, now) : todo,
  );
}

/** Everything the main widget holds and does; `DesktopWidget` only lays it out. */
export function useDesktopWidget() {
  const { settings, updateSettings, setAlwaysOnTop, accessCodeStatus } = useSettings();
  const pageVisible = usePageVisible();
  const [lastSyncAt, setLastSyncAt] = useState<number | null>(null);
  const updateLabel = useUpdateLabel();
  useUsageReport(settings.anonymousTelemetry);
  const [serverNow, setServerNow] = useState(() => Date.now());
  const clockOffset = useRef(0);
  const [openPanel, setOpenPanel] = useState<OpenPanel>(null);
  const [speechLines, setSpeechLines] = useState<string[]>(() => speechLinesFrom(null));
  const lastTapLine = useRef<string | null>(null);

  const bubble = useBubble<AvatarExpression, TapOverlay>(pageVisible, (now) =>
    setServerNow(now + clockOffset.current),
  );
  const {
    activeAlertId,
    showAlert,
    clearActiveAlert,
    currentActiveAlert,
    showExpression,
    showExpressionOverlay,
    showTransientBubble,
  } = bubble;

  const sync = useSyncEngine(settings, {
    withdrawActiveAlert: (test) => {
      const active = currentActiveAlert();
      if (active && test(active)) clearActiveAlert();
    },
    onLastSync: (time) => setLastSyncAt(syncTime(time)),
  });
  const { alerts, updateAlerts, updateTodos } = sync;
  const { permissionGranted, autostartFailure, setAutostart, setNotifications } =
    useSettingsSwitches(updateSettings, showTransientBubble);

  const settingsRef = useLatest(settings);
  const alertsRef = useLatest(alerts);
  const syncRef = useLatest(sync);

  const recordAlert = useCallback<RecordAlert>(
    (alert, category, texts) => void syncRef.current.recordAlert({ alert, category, texts }),
    [syncRef],
  );

  const mascot = useMascotPolls({
    memory: () => syncRef.current.runtimeMemory.get(),
    updateRuntimeMemory: (patch) => syncRef.current.updateRuntimeMemory(patch),
    recordAlert,
    shopCategoryOn: () => settingsRef.current.notificationCategories.shop,
    setServerClock: (now, offset) => {
      clockOffset.current = offset;
      setServerNow(now);
    },
    showSad: () => showExpression("sad", 3_000),
  });
  const { catalogue } = mascot;
  useUnknownEquipmentRefresh(
    mascot.equipment,
    catalogue.assets,
    catalogue.palettes,
    mascot.refreshCatalogue,
  );
  const age: AvatarAge | null = mascot.ageCycle ? avatarAge(mascot.ageCycle, serverNow) : null;

  // The alert shown follows every change of the list and of the active alert.
  useEffect(() => {
    const next = alertToShow(alerts, activeAlertId);
    if (!next) return;
    showAlert(next);
    if (cheersMascot(next)) showExpression("happy", 3_000);
  }, [alerts, activeAlertId, showAlert, showExpression]);

  const closePanel = useCallback(() => setOpenPanel(null), []);
  const toggle = useCallback(
    (panel: PanelName) => setOpenPanel((open) => togglePanel(open, panel)),
    [],
  );

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpenPanel(null);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // A close request of the main window hides it.
  useEffect(
    () => disposeWhenReady(subscribeCloseRequested(() => void hideCurrentWindow().catch(ignore))),
    [],
  );

  useEffect(
    () =>
      disposeWhenReady(
        subscribeNotificationClicks((alertId) => {
          const clicked = alertsRef.current.find(
            (alert) => alert.id === alertId && alert.readAt === null,
          );
          if (!clicked) return;
          setOpenPanel(null);
          showAlert(clicked);
        }),
      ),
    [alertsRef, showAlert],
  );

  useEffect(() => {
    let live = true;
    fetchDialogue().then((answer) => {
      if (live) setSpeechLines(speechLinesFrom(answer));
    }, ignore);
    return () => {
      live = false;
    };
  }, []);

  const openReply = useCallback(
    () =>
      openReplyWith(settingsRef.current.messageAccessCode, {
        openReplyWindow,
        openSettings: () => setOpenPanel("settings"),
      }),
    [settingsRef],
  );

  const completeTodo = useCallback(
    (taskId: string, dueAt: number) =>
      updateTodos((list) => completeMatchingTodo(list, taskId, dueAt, Date.now())),
    [updateTodos],
  );

  const runAlertAction = useCallback(
    async (alert: Alert) => {
      const outcome = await performAlertAction(alert, {
        openLink,
        lookupRoom: lookupOpenRoom,
        wait,
        openReply,
        completeTodo,
      });
      if (outcome === "done") {
        updateAlerts((list) => markAlertRead(list, alert.id, Date.now()));
        if (currentActiveAlert()?.id === alert.id) clearActiveAlert();
        setOpenPanel(null);
      } else if (outcome === "waiting-for-room") {
        setOpenPanel(null);
        showAlert(alert, roomWaitBubble(alert));
      }
    },
    [openReply, completeTodo, updateAlerts, currentActiveAlert, clearActiveAlert, showAlert],
  );

  const activateBubble = useCallback(
    (message: BubbleMessage) => {
      const alert = alertsRef.current.find((entry) => entry.id === message.id);
      if (alert) void runAlertAction(alert);
      else if (message.url) openLink(message.url).catch(ignore);
    },
    [alertsRef, runAlertAction],
  );

  const openReplyFromButton = useCallback(() => {
    const reply = oldestUnreadReply(alertsRef.current);
    if (reply) void runAlertAction(reply);
    else openReply().catch(ignore);
  }, [alertsRef, runAlertAction, openReply]);

  const launchGame = useCallback(() => void openGamePage().catch(ignore), []);
  const hideWindow = useCallback(() => {
    if (hasHost()) hideCurrentWindow().catch(ignore);
  }, []);
  const startResize = useCallback(() => {
    if (hasHost()) startResizeFromSouthEast().catch(ignore);
  }, []);

  const tapAvatar = useCallback(() => {
    if (age === null) return;
    showExpressionOverlay(randomTapExpression({ age, ...catalogue }), 3_000);
    if (currentActiveAlert() !== null) return;
    const pool = tapLinePool(speechLines, momentSpeechLines(), lastTapLine.current);
    const line = pickTapLine(pool);
    lastTapLine.current = line;
    showTransientBubble({ id: `tap-${Date.now()}`, text: line, tone: "pink" }, 3_000);
  }, [age, catalogue, speechLines, currentActiveAlert, showExpressionOverlay, showTransientBubble]);

  const lists = useWidgetLists(sync, showTransientBubble);
  const alertCentre = useAlertCentre({
    alerts,
    updateAlerts,
    runAlertAction,
    currentActiveAlert,
    clearActiveAlert,
  });

  const unread = countUnreadAlerts(alerts);
  const hasUnreadReply = alerts.some((alert) => alert.kind === "reply" && alert.readAt === null);
  const accessCodeFailure = accessCodeStatus.failure;
  const panelSettings: PanelSettings = useMemo(
    () => ({
      settings,
      updateSettings,
      setAlwaysOnTop,
      setAutostart,
      setNotifications,
      permissionGranted,
      autostartFailure,
      lastSyncAt,
      updateLabel,
      accessCodeFailure,
    }),
    [
      settings,
      updateSettings,
      setAlwaysOnTop,
      setAutostart,
      setNotifications,
      permissionGranted,
      autostartFailure,
      lastSyncAt,
      updateLabel,
      accessCodeFailure,
    ],
  );
  const panels: PanelContexts = { lists, alerts: alertCentre, settings: panelSettings };

  return {
    settings,
    updateSettings,
    setAlwaysOnTop,
    pageVisible,
    serverNow,
    mascot,
    age,
    bubble: bubble.bubble,
    expression: bubble.expression,
    overlay: bubble.overlay,
    openPanel,
    unread,
    hasUnreadReply,
    panels,
    toggle,
    closePanel,
    activateBubble,
    openReplyFromButton,
    launchGame,
    hideWindow,
    startResize,
    tapAvatar,
  };
}
