import { useRef, useState, type ChangeEvent } from "react";
import { PixelToggle } from "../panels/PixelToggle";
import { accessCodeFromInput, lastSyncLabel } from "./accessCodeInput";
import type { NotificationCategory, Settings, UiScale } from "./settings";
import "../panels/panelPieces.css";
import "./SettingsPanel.css";

export type ImportMode = "merge" | "replace";

export interface SettingsPanelProps {
  settings: Settings;
  permissionGranted: boolean;
  lastSyncAt: number | null;
  updateLabel: string;
  /** The host's text when the protected store refused the access code, else null. */
  accessCodeFailure?: string | null;
  /** The host's text when start at login could not be switched, else null. */
  autostartFailure?: string | null;
  onChange(patch: Partial<Settings>): void;
  onAutostart(enabled: boolean): void | Promise<void>;
  onAlwaysOnTop(enabled: boolean): void | Promise<void>;
  onNotifications(enabled: boolean): void | Promise<void>;
  onClose(): void;
  onExportData(): void;
  onImportData(file: File, mode: ImportMode): Promise<string>;
}

const categoryLabels: readonly [NotificationCategory, string][] = [
  ["live", "라이브"],
  ["reply", "문자 답장"],
  ["todo", "할 일"],
  ["schedule", "방송 계획"],
  ["video", "새 영상"],
  ["shop", "신상 아이템"],
  ["game", "게임방"],
  ["pet", "펫 탐사"],
  ["hunger", "포만감"],
];

const uiScales: readonly UiScale[] = [0.85, 1, 1.15];

function SettingRow(props: {
  title: string;
  note: string;
  on: boolean;
  toggleName: string;
  className?: string;
  /** Why the switch could not be set, shown under its note. */
  failure?: string | null;
  onToggle(): void;
}) {
  return (
    <div className={props.className ? `setting-row ${props.className}` : "setting-row"}>
      <div>
        <strong>{props.title}</strong>
        <small>{props.note}</small>
        {props.failure && (
          <small className="setting-failure" role="alert">
            {props.failure}
          </small>
        )}
      </div>
      <PixelToggle on={props.on} name={props.toggleName} onToggle={props.onToggle} />
    </div>
  );
}

function errorText(error: unknown): string {
  if (typeof error === "string" && error !== "") return error;
  if (error instanceof Error && error.message !== "") return error.message;
  return "백업을 가져오지 못했어요.";
}

function BackupTools(props: Pick<SettingsPanelProps, "onExportData" | "onImportData">) {
  const [mode, setMode] = useState<ImportMode>("merge");
  const [message, setMessage] = useState("");
  const picker = useRef<HTMLInputElement>(null);

  const importChosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    setMessage("백업을 확인하고 있어요…");
    try {
      setMessage(await props.onImportData(file, mode));
    } catch (error) {
      setMessage(errorText(error));
    } finally {
      input.value = "";
    }
  };

  return (
    <section className="backup-tools" aria-label="메모와 할 일 백업">
      <div>
        <strong>데이터 백업</strong>
        <small>메모와 할 일을 JSON 파일로 보관해요</small>
      </div>
      <button type="button" onClick={props.onExportData}>
        내보내기
      </button>
      <div className="backup-import">
        <select
          aria-label="백업 가져오기 방식"
          value={mode}
          onChange={(event) =>
            setMode(event.currentTarget.value === "replace" ? "replace" : "merge")
          }
        >
          <option value="merge">기존과 병합</option>
          <option value="replace">모두 교체</option>
        </select>
        <button type="button" onClick={() => picker.current?.click()}>
          JSON 가져오기
        </button>
        <input
          ref={picker}
          type="file"
          accept="application/json,.json"
          tabIndex={-1}
          aria-hidden="true"
          onChange={(event) => void importChosen(event)}
        />
      </div>
      {message !== "" && <p>{message}</p>}
    </section>
  );
}

/** The settings panel: every field of the record, the two switches and the backup. */
export function SettingsPanel(props: SettingsPanelProps) {
  const { settings, onChange } = props;
  const { notificationCategories: categories, quietHours } = settings;
  const notificationsShown = settings.notifications && props.permissionGranted;

  return (
    <section className="pixel-panel settings-panel">
      <header>
        <span>⚙ DESKTOP SETTING</span>
        <button
          type="button"
          className="settings-close"
          aria-label="설정 닫기"
          onClick={props.onClose}
        >
          ×
        </button>
      </header>

      <SettingRow
        title="로그인 시 자동 실행"
        note="컴퓨터를 켜면 포미도 함께 일어나요"
        on={settings.autostart}
        toggleName="로그인 시 자동 실행"
        failure={props.autostartFailure}
        onToggle={() => void props.onAutostart(!settings.autostart)}
      />
      <SettingRow
        title="항상 위에 표시"
        note="다른 창보다 포미를 앞에 둘게요"
        on={settings.alwaysOnTop}
        toggleName="항상 위에 표시"
        onToggle={() => void props.onAlwaysOnTop(!settings.alwaysOnTop)}
      />
      <SettingRow
        title="네이티브 알림"
        note={notificationsShown ? "운영체제 알림을 보내요" : "필요할 때만 알림을 켤 수 있어요"}
        on={settings.notifications}
        toggleName="네이티브 알림 켜기 또는 끄기"
        onToggle={() => void props.onNotifications(!settings.notifications)}
      />

      <fieldset
        className="setting-group notification-category-group"
        disabled={!settings.notifications}
      >
        <legend>알림 종류</legend>
        <div className="category-grid">
          {categoryLabels.map(([key, label]) => (
            <label key={key}>
              <input
                type="checkbox"
                checked={categories[key]}
                onChange={() =>
                  onChange({ notificationCategories: { ...categories, [key]: !categories[key] } })
                }
              />
              {label}
            </label>
          ))}
        </div>
      </fieldset>

      <fieldset className="setting-group quiet-hours-group">
        <legend>방해 금지</legend>
        <div className="setting-inline">
          <label>
            <input
              type="checkbox"
              checked={quietHours.enabled}
              onChange={() =>
                onChange({ quietHours: { ...quietHours, enabled: !quietHours.enabled } })
              }
            />
            사용
          </label>
          <label>
            시작{" "}
            <input
              type="time"
              value={quietHours.start}
              disabled={!quietHours.enabled}
              onChange={(event) =>
                onChange({ quietHours: { ...quietHours, start: event.currentTarget.value } })
              }
            />
          </label>
          <label>
            끝{" "}
            <input
              type="time"
              value={quietHours.end}
              disabled={!quietHours.enabled}
              onChange={(event) =>
                onChange({ quietHours: { ...quietHours, end: event.currentTarget.value } })
              }
            />
          </label>
        </div>
      </fieldset>

      <fieldset className="setting-group">
        <legend>화면</legend>
        <div className="setting-inline">
          <span>UI 크기</span>
          <div className="scale-options">
            {uiScales.map((scale) => (
              <button
                key={scale}
                type="button"
                data-active={settings.uiScale === scale}
                aria-pressed={settings.uiScale === scale}
                onClick={() => onChange({ uiScale: scale })}
              >
                {`${Math.round(scale * 100)}%`}
              </button>
            ))}
          </div>
        </div>
        <div className="setting-inline">
          <span>모션 줄이기</span>
          <PixelToggle
            on={settings.reducedMotion}
            name="모션 줄이기"
            onToggle={() => onChange({ reducedMotion: !settings.reducedMotion })}
          />
        </div>
      </fieldset>

      <SettingRow
        className="telemetry-setting"
        title="익명 사용 통계"
        note="계정·이름·기기 정보 없이 운영체제, 앱 버전과 실행 여부만 집계해요"
        on={settings.anonymousTelemetry}
        toggleName="익명 사용 통계 켜기 또는 끄기"
        onToggle={() => onChange({ anonymousTelemetry: !settings.anonymousTelemetry })}
      />

      <label className="text-setting">
        <span>
          <strong>포미젤 문자함 번호</strong>
          <small>문자를 보낼 때 정한 숫자 6자리 · 계정 연동 없이 이 앱에서만 사용</small>
          {props.accessCodeFailure && (
            <small className="access-code-failure" role="alert">
              {props.accessCodeFailure}
            </small>
          )}
        </span>
        {/* No maxLength: a pasted "12-34-56" must reach the handler whole to keep its six digits. */}
        <input
          type="password"
          autoComplete="off"
          inputMode="numeric"
          placeholder="000000"
          value={settings.messageAccessCode}
          onChange={(event) =>
            onChange({ messageAccessCode: accessCodeFromInput(event.currentTarget.value) })
          }
        />
      </label>

      <div className="settings-status" role="status" aria-live="polite">
        <span>마지막 동기화</span>
        <strong>{lastSyncLabel(props.lastSyncAt)}</strong>
        <span>업데이트</span>
        <strong>{props.updateLabel}</strong>
      </div>

      <BackupTools onExportData={props.onExportData} onImportData={props.onImportData} />
    </section>
  );
}
