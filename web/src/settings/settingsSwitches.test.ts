// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { BubbleMessage } from "../bubble/bubbleMessage";
import {
  installFakeHost,
  linuxUserAgent,
  useUserAgent,
  windowsUserAgent,
  type FakeHost,
} from "../testing/fakeHost";
import type { Settings } from "./settings";
import { checkSwitchesAtStart, setAutostart, setNotifications } from "./settingsSwitches";

function recordingTargets() {
  const seen = {
    patches: [] as Partial<Settings>[],
    granted: [] as boolean[],
    bubbles: [] as BubbleMessage[],
  };
  // The start-at-login switch's failure texts, apart from what the operations change.
  const autostartFailures: (string | null)[] = [];
  return {
    seen,
    autostartFailures,
    targets: {
      updateSettings: (patch: Partial<Settings>) => seen.patches.push(patch),
      setPermissionGranted: (granted: boolean) => seen.granted.push(granted),
      showTransientBubble: (message: BubbleMessage) => seen.bubbles.push(message),
      setAutostartFailure: (text: string | null) => autostartFailures.push(text),
    },
  };
}

const refuse = (text: string) => () => {
  throw text;
};

let host: FakeHost | undefined;
afterEach(() => {
  host?.remove();
  host = undefined;
  useUserAgent(linuxUserAgent);
});

describe("setAutostart", () => {
  it.each([
    [true, "shell:autostart/enable", "다음 로그인에도 내가 먼저 기다릴게!"],
    [false, "shell:autostart/disable", "자동 실행을 꼐어. 필요할 때 불러줘!"],
  ])("%s calls %s, stores the field and says so", async (enabled, command, text) => {
    host = installFakeHost();
    const { seen, autostartFailures, targets } = recordingTargets();
    await setAutostart(enabled, targets);
    expect(host.calls.map((call) => call.command)).toEqual([command]);
    expect(seen.patches).toEqual([{ autostart: enabled }]);
    expect(seen.bubbles).toEqual([{ id: `autostart-${enabled}`, text, tone: "mint" }]);
    expect(autostartFailures).toEqual([null]);
  });

  it.each([
    [true, "shell:autostart/enable"],
    [false, "shell:autostart/disable"],
  ])(
    "%s: a refusal of %s changes no setting, shows no bubble and names the host's reason",
    async (enabled, command) => {
      host = installFakeHost();
      host.answer(command, refuse("설정 폴더를 만들지 못해서 자동 실행을 켜지 못했어요."));
      const { seen, autostartFailures, targets } = recordingTargets();
      await setAutostart(enabled, targets);
      expect(seen).toEqual({ patches: [], granted: [], bubbles: [] });
      expect(autostartFailures).toEqual(["설정 폴더를 만들지 못해서 자동 실행을 켜지 못했어요."]);
    },
  );

  it("a refusal without a text still says that the switch did not change", async () => {
    host = installFakeHost();
    host.answer("shell:autostart/enable", refuse(""));
    const { autostartFailures, targets } = recordingTargets();
    await setAutostart(true, targets);
    expect(autostartFailures).toEqual(["로그인 시 자동 실행을 바꾸지 못했어요."]);
  });
});

describe("setNotifications", () => {
  it("turns off without asking anything", async () => {
    host = installFakeHost();
    const { seen, targets } = recordingTargets();
    await setNotifications(false, targets);
    expect(host.calls).toEqual([]);
    expect(seen).toEqual({ patches: [{ notifications: false }], granted: [], bubbles: [] });
  });

  const granted = {
    id: "permission",
    text: "알림 준비 완료! 새 소식은 내가 챙길게.",
    tone: "mint",
  };
  const refused = { id: "permission", text: "운영체제 설정에서 알림을 허용해줘!", tone: "yellow" };

  it.each([
    ["Windows, test notification shown", windowsUserAgent, true, false, true, granted],
    ["Windows, test notification refused", windowsUserAgent, true, true, false, refused],
    ["Windows, not available", windowsUserAgent, false, false, false, refused],
    ["another desktop, granted", linuxUserAgent, true, false, true, granted],
  ])("%s", async (_name, agent, available, testFails, answer, bubble) => {
    useUserAgent(agent);
    host = installFakeHost();
    host.answer("native_notification_available", () => available);
    host.answer("shell:notification/is_permission_granted", () => available);
    if (testFails) host.answer("send_desktop_notification", refuse("알림을 보내지 못했어요."));
    const { seen, targets } = recordingTargets();
    await setNotifications(true, targets, () => 1700000000123);
    expect(seen).toEqual({
      patches: [{ notifications: answer }],
      granted: [answer],
      bubbles: [bubble],
    });
    const sent = host.calls.filter((call) => call.command === "send_desktop_notification");
    if (agent === windowsUserAgent && available) {
      expect(sent).toEqual([
        {
          command: "send_desktop_notification",
          args: {
            title: "포미젤 알림 준비 완료!",
            body: "이제 새 소식을 Windows 알림으로 전해줄게요.",
            alertId: "settings-test-1700000000123",
          },
        },
      ]);
    } else {
      expect(sent).toEqual([]);
    }
  });

  it("changes nothing when the permission request itself fails", async () => {
    useUserAgent(windowsUserAgent);
    host = installFakeHost();
    host.answer("native_notification_available", refuse("알림을 확인하지 못했어요."));
    const { seen, targets } = recordingTargets();
    await setNotifications(true, targets);
    expect(seen).toEqual({ patches: [], granted: [], bubbles: [] });
  });
});

describe("checks at start", () => {
  it("takes the permission and the facility's answer; no permission turns notifications off", async () => {
    host = installFakeHost();
    host.answer("shell:notification/is_permission_granted", () => false);
    host.answer("shell:autostart/is_enabled", () => true);
    const { seen, targets } = recordingTargets();
    await checkSwitchesAtStart(targets);
    expect(host.calls.map((call) => call.command)).toEqual([
      "shell:notification/is_permission_granted",
      "shell:autostart/is_enabled",
    ]);
    expect(seen.granted).toEqual([false]);
    expect(seen.patches).toEqual(
      expect.arrayContaining([{ notifications: false }, { autostart: true }]),
    );
  });

  it("keeps everything when both checks fail, and asks no facility without the host", async () => {
    host = installFakeHost();
    host.answer("shell:notification/is_permission_granted", refuse("확인하지 못했어요."));
    host.answer("shell:autostart/is_enabled", refuse("확인하지 못했어요."));
    const failing = recordingTargets();
    await checkSwitchesAtStart(failing.targets);
    expect(failing.seen).toEqual({ patches: [], granted: [], bubbles: [] });

    host.remove();
    host = undefined;
    const browser = recordingTargets();
    await checkSwitchesAtStart(browser.targets);
    expect(browser.seen.granted).toEqual([false]);
    expect(browser.seen.patches).toEqual([{ notifications: false }]);
  });
});
