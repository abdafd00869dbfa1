import type { BubbleMessage } from "../bubble/bubbleMessage";
import {
  disableAutostart,
  enableAutostart,
  hasHost,
  isAutostartEnabled,
  isNativeWindows,
  sendDesktopNotification,
} from "../host/bridge";
import {
  hasNotificationPermission,
  requestNotificationPermission,
} from "../notifications/notifications";
import type { Settings } from "./settings";

// The two settings that need more than a field change: start at login and notifications.

export interface SwitchTargets {
  updateSettings(patch: Partial<Settings>): void;
  setPermissionGranted(granted: boolean): void;
  showTransientBubble(message: BubbleMessage): void;
  /** The host's text when the start-at-login switch could not be set; null once it was. */
  setAutostartFailure(text: string | null): void;
}

export const testNotificationTitle = "포미젤 알림 준비 완료!";
export const testNotificationBody = "이제 새 소식을 Windows 알림으로 전해줄게요.";

/**
 * Switches start at login through the facility. A refusal changes no setting and shows no bubble;
 * the switch shows the host's reason instead.
 */
export async function setAutostart(enabled: boolean, targets: SwitchTargets): Promise<void> {
  if (hasHost()) {
    try {
      await (enabled ? enableAutostart() : disableAutostart());
    } catch (error) {
      targets.setAutostartFailure(failureText(error));
      return;
    }
  }
  targets.setAutostartFailure(null);
  targets.updateSettings({ autostart: enabled });
  targets.showTransientBubble({
    id: `autostart-${enabled}`,
    text: enabled ? "다음 로그인에도 내가 먼저 기다릴게!" : "자동 실행을 꼐어. 필요할 때 불러줘!",
    tone: "mint",
  });
}

const autostartFailedText = "로그인 시 자동 실행을 바꾸지 못했어요.";

function failureText(error: unknown): string {
  if (error instanceof Error && error.message !== "") return error.message;
  return autostartFailedText;
}

async function sendTestNotification(now: number): Promise<boolean> {
  try {
    await sendDesktopNotification({
      title: testNotificationTitle,
      body: testNotificationBody,
      alertId: `settings-test-${now}`,
    });
    return true;
  } catch {
    return false;
  }
}

/** Turns notifications off at once; turning them on asks for permission first. */
export async function setNotifications(
  enabled: boolean,
  targets: SwitchTargets,
  now: () => number = Date.now,
): Promise<void> {
  if (!enabled) {
    targets.updateSettings({ notifications: false });
    return;
  }
  let granted: boolean;
  try {
    granted = await requestNotificationPermission();
  } catch {
    return;
  }
  if (granted && isNativeWindows()) granted = await sendTestNotification(now());
  targets.setPermissionGranted(granted);
  targets.updateSettings({ notifications: granted });
  targets.showTransientBubble(
    granted
      ? { id: "permission", text: "알림 준비 완료! 새 소식은 내가 챙길게.", tone: "mint" }
      : { id: "permission", text: "운영체제 설정에서 알림을 허용해줘!", tone: "yellow" },
  );
}

/**
 * The checks at the widget's start, asked in this order: notification permission (no permission
 * switches notifications off), then, under the host, whether start at login is on.
 */
export function checkSwitchesAtStart(
  targets: Pick<SwitchTargets, "updateSettings" | "setPermissionGranted">,
  isLive: () => boolean = () => true,
): Promise<void> {
  const permission = hasNotificationPermission().then((granted) => {
    if (!isLive()) return;
    targets.setPermissionGranted(granted);
    if (!granted) targets.updateSettings({ notifications: false });
  }, ignore);
  const autostart = hasHost()
    ? isAutostartEnabled().then((enabled) => {
        if (isLive()) targets.updateSettings({ autostart: enabled });
      }, ignore)
    : Promise.resolve();
  return Promise.all([permission, autostart]).then(ignore);
}

function ignore(): void {}
