import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Alert } from "../alerts/alert";
import type { BubbleMessage } from "../alerts/alertBubble";
import {
  countUnreadAlerts,
  loadAlertHistory,
  markAlertRead,
  removeAlert,
  saveAlertHistory,
} from "../alerts/alertHistory";
import { fallbackBgmCatalogue, type BgmCatalogue } from "../app/constants";
import {
  disposeWhenReady,
  hasHost,
  hideCurrentWindow,
  launchGame as openGamePage,
  openLink,
  openReplyWindow,
  openStickyNote as openStickyNoteWindow,
  startResizeFromSouthEast,
  subscribeCloseRequested,
} from "../host/bridge";
import { subscribeNotificationClicks } from "../notifications/notifications";
import { fetchDialogue, lookupOpenRoom } from "../server/endpoints";
import { useStoredMemos } from "../memos/useStoredMemos";
import { useSettings } from "../settings/useSettings";
import { useSettingsSwitches } from "../settings/useSettingsSwitches";
import { useStoredTodos } from "../todos/useStoredTodos";
import { alertToShow, cheersMascot } from "./alertChoice";
import {
  oldestUnreadReply,
  openReplyWith,
  performAlertAction,
  roomWaitBubble,
} from "./alertActions";
import { isGeneralAlert, markGeneralAlertsRead as markGeneralRead } from "./alertOperations";
import { togglePanel, type OpenPanel, type PanelName } from "./panels";
import { momentSpeechLines } from "./pending/clockBubble";
import { pickTapLine, speechLinesFrom, tapLinePool } from "./tapLines";
import { useBubble } from "./useBubble";
import { usePageVisible } from "./usePageVisible";
import type { WidgetPanelProps } from "./widgetPanelProps";

const ignore = (): void => undefined;
const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

type Expression = "happy" | "sad";
type Overlay = unknown;

/** The latest value, for handlers that resume after an await. */
function useLatest<T>(value: T) {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}

/** Everything the main widget holds and does; `DesktopWidget` only lays it out. */
export function useDesktopWidget() {
  const { settings, updateSettings, setAlwaysOnTop, accessCodeStatus } = useSettings();
  const pageVisible = usePageVisible();
  const [lastSyncAt] = useState<number | null>(null);
  const [updateLabel] = useState("업데이트 확인 중…");
  const [serverNow, setServerNow] = useState(() => Date.now());
  const clockOffset = useRef(0);
  const [bgmCatalogue] = useState<BgmCatalogue>(fallbackBgmCatalogue);
  const [openPanel, setOpenPanel] = useState<OpenPanel>(null);
  const [alerts, setAlerts] = useState<Alert[]>(() => loadAlertHistory());
  const [memos, setMemos] = useStoredMemos();
  const [todos, setTodos] = useStoredTodos();
  const [speechLines, setSpeechLines] = useState<string[]>(() => speechLinesFrom(null));
  const [age] = useState<string | null>(null);
  const lastTapLine = useRef<string | null>(null);
  const seenAlertIds = useRef(new Set(alerts.map((alert) => alert.id)));

  const settingsRef = useLatest(settings);
  const alertsRef = useLatest(alerts);

  const bubble = useBubble<Expression, Overlay>(pageVisible, (now) =>
    setServerNow(now + clockOffset.current),
  );
  const { permissionGranted, setAutostart, setNotifications } = useSettingsSwitches(
    updateSettings,
    bubble.showTransientBubble,
  );

  // The history is stored whole after every change (at start in its pruned form).
  useEffect(() => {
    saveAlertHistory(alerts);
    seenAlertIds.current = new Set(alerts.map((alert) => alert.id));
  }, [alerts]);

  // The alert shown follows every change of the list and of the active alert.
  const { activeAlertId, showAlert, showExpression } = bubble;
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

  const completeTodo = useCallback((_taskId: string, _dueAt: number) => undefined, []);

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
        setAlerts((list) => markAlertRead(list, alert.id, Date.now()));
        if (bubble.currentActiveAlertId() === alert.id) bubble.clearActiveAlert();
        setOpenPanel(null);
      } else if (outcome === "waiting-for-room") {
        setOpenPanel(null);
        showAlert(alert, roomWaitBubble(alert));
      }
    },
    [openReply, completeTodo, bubble, showAlert],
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
    if (bubble.currentActiveAlertId() !== null) return;
    const line = pickTapLine(tapLinePool(speechLines, momentSpeechLines(), lastTapLine.current));
    lastTapLine.current = line;
    const now = Date.now();
    bubble.showTransientBubble({ id: `tap-${now}`, text: line, tone: "pink" }, 3_000);
  }, [age, bubble, speechLines]);

  const markGeneralAlertsRead = useCallback(() => {
    setAlerts((list) => markGeneralRead(list, Date.now()));
    const active = alertsRef.current.find((alert) => alert.id === bubble.currentActiveAlertId());
    if (active && isGeneralAlert(active)) bubble.clearActiveAlert();
  }, [alertsRef, bubble]);

  const deleteAlert = useCallback(
    (alert: Alert) => {
      seenAlertIds.current.delete(alert.id);
      setAlerts((list) => removeAlert(list, alert.id));
      if (bubble.currentActiveAlertId() === alert.id) bubble.clearActiveAlert();
    },
    [bubble],
  );

  const deleteAllAlerts = useCallback(() => {
    seenAlertIds.current.clear();
    setAlerts([]);
    bubble.clearActiveAlert();
  }, [bubble]);

  const openStickyNote = useCallback(
    async (memo: { id: string; pinned: boolean }) => {
      try {
        await openStickyNoteWindow({ noteId: memo.id, alwaysOnTop: memo.pinned });
      } catch {
        const now = Date.now();
        bubble.showTransientBubble({
          id: `sticky-error-${now}`,
          text: "포스트잇을 열지 못했어. 잠시 뒤 다시 눌러 줘!",
          tone: "yellow",
        });
      }
    },
    [bubble],
  );

  const unread = countUnreadAlerts(alerts);
  const hasUnreadReply = alerts.some((alert) => alert.kind === "reply" && alert.readAt === null);

  const panelProps: WidgetPanelProps = useMemo(
    () => ({
      settings,
      updateSettings,
      setAlwaysOnTop,
      setAutostart,
      setNotifications,
      permissionGranted,
      lastSyncAt,
      updateLabel,
      accessCodeFailure: accessCodeStatus.failure,
      alerts,
      runAlertAction,
      markGeneralAlertsRead,
      deleteAlert,
      deleteAllAlerts,
      memos,
      setMemos,
      openStickyNote,
      todos,
      setTodos,
      bgmCatalogue,
      volume: settings.volume,
      setVolume: (volume: number) => updateSettings({ volume }),
      showTransientBubble: bubble.showTransientBubble,
    }),
    [
      settings,
      updateSettings,
      setAlwaysOnTop,
      setAutostart,
      setNotifications,
      permissionGranted,
      lastSyncAt,
      updateLabel,
      accessCodeStatus.failure,
      alerts,
      runAlertAction,
      markGeneralAlertsRead,
      deleteAlert,
      deleteAllAlerts,
      memos,
      setMemos,
      openStickyNote,
      todos,
      setTodos,
      bgmCatalogue,
      bubble.showTransientBubble,
    ],
  );

  return {
    settings,
    updateSettings,
    setAlwaysOnTop,
    pageVisible,
    backgroundId: "room",
    serverNow,
    bubble: bubble.bubble,
    expression: bubble.expression,
    overlay: bubble.overlay,
    age,
    openPanel,
    unread,
    hasUnreadReply,
    panelProps,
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
