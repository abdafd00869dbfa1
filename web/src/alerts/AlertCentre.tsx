import { useNow } from "../panels/useNow";
import type { Alert } from "./alert";
import { alertCentreList, alertKindLabels, formatAlertTime } from "./alertCentre";
import "./AlertCentre.css";

export interface AlertCentreProps {
  alerts: readonly Alert[];
  onAlertClick(alert: Alert): void;
  onMarkAllRead(): void;
  onDeleteAlert(alert: Alert): void;
  onDeleteAll(): void;
  onClose(): void;
}

function AlertEntry({
  alert,
  ...props
}: { alert: Alert } & Pick<AlertCentreProps, "onAlertClick" | "onDeleteAlert">) {
  const unread = alert.readAt === null;
  const kind = alertKindLabels[alert.kind];
  return (
    <li data-read={String(!unread)}>
      <button
        type="button"
        className="notification-center__item"
        aria-label={`${kind}: ${alert.title}${unread ? ", 읽지 않음" : ""}`}
        onClick={() => props.onAlertClick(alert)}
      >
        <span className="notification-center__kind">
          {unread && <i aria-hidden="true" />}
          {kind}
        </span>
        <strong>{alert.title}</strong>
        {alert.body !== "" && <span>{alert.body}</span>}
        <time dateTime={new Date(alert.createdAt).toISOString()}>
          {formatAlertTime(alert.createdAt)}
        </time>
      </button>
      <button
        type="button"
        className="notification-center__delete"
        aria-label={`${alert.title} 알림 삭제`}
        title="알림 삭제"
        onClick={() => props.onDeleteAlert(alert)}
      >
        ×
      </button>
    </li>
  );
}

/** The seven-day alert history: act on an alert, mark the general ones read, delete. */
export function AlertCentre(props: AlertCentreProps) {
  const now = useNow();
  const { shown, unread, generalUnread } = alertCentreList(props.alerts, now);
  return (
    <section className="notification-center" aria-label="최근 알림 보관함">
      <header className="notification-center__header">
        <div>
          <span>알림 보관함</span>
          {unread > 0 && (
            <b
              className="notification-center__badge"
              role="status"
              aria-label={`읽지 않은 알림 ${unread}개`}
            >
              {unread}
            </b>
          )}
        </div>
        <div className="notification-center__actions">
          <button
            type="button"
            aria-label="확인이 필요한 답장과 할 일을 제외한 알림 모두 읽음"
            disabled={generalUnread === 0}
            onClick={props.onMarkAllRead}
          >
            일반 알림 읽음
          </button>
          <button
            type="button"
            className="notification-center__delete-all"
            disabled={shown.length === 0}
            onClick={props.onDeleteAll}
          >
            전체 삭제
          </button>
          <button type="button" aria-label="알림 보관함 닫기" onClick={props.onClose}>
            ×
          </button>
        </div>
      </header>
      {shown.length === 0 ? (
        <p className="notification-center__empty" role="status">
          최근 7일 동안 도착한 알림이 없어요.
        </p>
      ) : (
        <ol className="notification-center__list" aria-label="최근 7일 알림 목록">
          {shown.map((alert) => (
            <AlertEntry
              key={alert.id}
              alert={alert}
              onAlertClick={props.onAlertClick}
              onDeleteAlert={props.onDeleteAlert}
            />
          ))}
        </ol>
      )}
    </section>
  );
}
