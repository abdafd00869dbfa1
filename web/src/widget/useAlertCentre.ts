import { useCallback, useMemo } from "react";
import type { Alert } from "../alerts/alert";
import { isGeneralAlert } from "../alerts/alertCentre";
import { removeAlert } from "../alerts/alertHistory";
import { markGeneralAlertsRead as markGeneralRead } from "./alertOperations";
import type { PanelAlerts } from "./panelContexts";

export interface AlertCentreSources {
  alerts: Alert[];
  updateAlerts: (update: (alerts: Alert[]) => Alert[]) => void;
  runAlertAction: (alert: Alert) => Promise<void>;
  /** The alert the bubble shows, and its withdrawal, for an alert that leaves the list. */
  currentActiveAlert: () => Alert | null;
  clearActiveAlert: () => void;
}

/** The alert centre's context: the list and its operations, each also withdrawing the bubble's alert it removes. */
export function useAlertCentre({
  alerts,
  updateAlerts,
  runAlertAction,
  currentActiveAlert,
  clearActiveAlert,
}: AlertCentreSources): PanelAlerts {
  const markGeneralAlertsRead = useCallback(() => {
    updateAlerts((list) => markGeneralRead(list, Date.now()));
    const active = currentActiveAlert();
    if (active && isGeneralAlert(active)) clearActiveAlert();
  }, [updateAlerts, currentActiveAlert, clearActiveAlert]);

  const deleteAlert = useCallback(
    (alert: Alert) => {
      updateAlerts((list) => removeAlert(list, alert.id));
      if (currentActiveAlert()?.id === alert.id) clearActiveAlert();
    },
    [updateAlerts, currentActiveAlert, clearActiveAlert],
  );

  const deleteAllAlerts = useCallback(() => {
    updateAlerts(() => []);
    clearActiveAlert();
  }, [updateAlerts, clearActiveAlert]);

  return useMemo(
    () => ({ alerts, runAlertAction, markGeneralAlertsRead, deleteAlert, deleteAllAlerts }),
    [alerts, runAlertAction, markGeneralAlertsRead, deleteAlert, deleteAllAlerts],
  );
}
