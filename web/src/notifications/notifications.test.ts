// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HostCallError, sendDesktopNotification } from "../host/bridge";
import {
  installFakeHost,
  linuxUserAgent,
  useUserAgent,
  windowsUserAgent,
  type FakeHost,
} from "../testing/fakeHost";
import {
  hasNotificationPermission,
  platformName,
  requestNotificationPermission,
  sendNotification,
  subscribeNotificationClicks,
} from "./notifications";

class FakeNotification {
  static permission: NotificationPermission = "default";
  static requestPermission = vi.fn(async (): Promise<NotificationPermission> => "granted");
  static shown: FakeNotification[] = [];
  onclick: (() => void) | null = null;
  close = vi.fn();
  constructor(
    readonly title: string,
    readonly options: NotificationOptions,
  ) {
    FakeNotification.shown.push(this);
  }
}

function provideWebNotifications(permission: NotificationPermission) {
  FakeNotification.permission = permission;
  FakeNotification.shown = [];
  FakeNotification.requestPermission.mockReset();
  FakeNotification.requestPermission.mockImplementation(async () => "granted");
  Object.defineProperty(window, "Notification", {
    value: FakeNotification,
    configurable: true,
    writable: true,
  });
}

function removeWebNotifications() {
  Reflect.deleteProperty(window, "Notification");
}

let host: FakeHost | undefined;

afterEach(() => {
  host?.remove();
  host = undefined;
  removeWebNotifications();
  useUserAgent(linuxUserAgent);
});

describe("under the host on Windows", () => {
  beforeEach(() => {
    useUserAgent(windowsUserAgent);
    host = installFakeHost();
    host.answer("native_notification_available", () => true);
  });

  it("asks the host for permission, both when checking and when requesting", async () => {
    await expect(hasNotificationPermission()).resolves.toBe(true);
    await expect(requestNotificationPermission()).resolves.toBe(true);
    expect(host?.calls.map((call) => call.command)).toEqual([
      "native_notification_available",
      "native_notification_available",
    ]);
  });

  it("hands the notification to the host and answers whether it took it", async () => {
    await expect(sendNotification("새 게임방!", "들어와!", true, "room-a-1")).resolves.toBe(true);
    expect(host?.calls[1]).toEqual({
      command: "send_desktop_notification",
      args: { title: "새 게임방!", body: "들어와!", alertId: "room-a-1" },
    });
    host?.answer("send_desktop_notification", () => {
      throw "Windows 알림을 표시하지 못했어요: 꺼져 있어요.";
    });
    await expect(sendNotification("새 게임방!", "b", true, "room-a-2")).resolves.toBe(false);
  });

  it.each([
    ["not allowed", false, "id-1", []],
    ["an empty id", true, "", []],
    ["no id", true, undefined, []],
  ])("answers false for %s without sending", async (_name, allowed, alertId, commands) => {
    await expect(sendNotification("t", "b", allowed, alertId)).resolves.toBe(false);
    expect(host?.calls.map((call) => call.command)).toEqual(commands);
  });

  it("rejects when the permission check itself fails", async () => {
    host?.answer("native_notification_available", () => {
      throw "명령을 처리하지 못했어요.";
    });
    await expect(sendNotification("t", "b", true, "id")).rejects.toThrow(
      "명령을 처리하지 못했어요.",
    );
  });

  it("names the platform windows", () => {
    expect(platformName()).toBe("windows");
  });
});

describe("under the host elsewhere", () => {
  beforeEach(() => {
    host = installFakeHost();
  });

  it("asks the notification facility while the page's permission is undecided", async () => {
    provideWebNotifications("default");
    host?.answer("shell:notification/is_permission_granted", () => true);
    await expect(hasNotificationPermission()).resolves.toBe(true);
    expect(host?.calls.map((call) => call.command)).toEqual([
      "shell:notification/is_permission_granted",
    ]);
  });

  it.each([
    ["granted", true],
    ["denied", false],
  ] as const)("takes a decided permission %s as it is", async (permission, expected) => {
    provideWebNotifications(permission);
    await expect(hasNotificationPermission()).resolves.toBe(expected);
    expect(host?.calls).toEqual([]);
  });

  it("requests through the page's permission request when not yet granted", async () => {
    provideWebNotifications("default");
    host?.answer("shell:notification/is_permission_granted", () => false);
    FakeNotification.requestPermission.mockResolvedValueOnce("granted");
    await expect(requestNotificationPermission()).resolves.toBe(true);
    expect(FakeNotification.requestPermission).toHaveBeenCalledTimes(1);
  });

  it("sends through the host, never as a web notification", async () => {
    provideWebNotifications("granted");
    await expect(sendNotification("t", "b", true, "alert-1")).resolves.toBe(true);
    expect(host?.calls).toEqual([
      { command: "send_desktop_notification", args: { title: "t", body: "b", alertId: "alert-1" } },
    ]);
    expect(FakeNotification.shown).toEqual([]);
  });

  const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;
  const sentArgs = () =>
    host?.calls.at(-1)?.args as { title: string; body: string; alertId: string };

  it.each([
    ["60 Hangul syllables", "가".repeat(60), "가".repeat(53)],
    ["a syllable that would end past the limit", `${"a".repeat(159)}가`, "a".repeat(159)],
    ["characters outside the basic plane", "😀".repeat(41), "😀".repeat(40)],
    [
      "a lone surrogate, sent as three bytes",
      `${"a".repeat(157)}\ud800b`,
      `${"a".repeat(157)}\ud800`,
    ],
    ["a title that fits", " 새 게임방! ", " 새 게임방! "],
  ])("cuts a title of %s to the host's 160 bytes", async (_name, title, sent) => {
    provideWebNotifications("granted");
    await sendNotification(title, "b", true, "alert-1");
    expect(sentArgs().title).toBe(sent);
    expect(utf8Bytes(sentArgs().title)).toBeLessThanOrEqual(160);
  });

  it("cuts a body to the host's 1000 bytes and leaves a short one as it is", async () => {
    provideWebNotifications("granted");
    await sendNotification("t", "나".repeat(400), true, "alert-1");
    expect(sentArgs().body).toBe("나".repeat(333));
    await sendNotification("t", `<b>${"x".repeat(993)}`, true, "alert-2");
    expect(sentArgs().body).toBe(`<b>${"x".repeat(993)}`);
  });

  it.each([
    ["a slash and a blank", "youtube-a/b c"],
    ["Hangul", "todo-할일"],
    ["241 characters", "a".repeat(241)],
    ["the token's own form", "alert-token:1"],
  ])("notifies an alert whose id has %s under a token, and maps its click back", async (_n, id) => {
    provideWebNotifications("granted");
    const clicked = vi.fn();
    const unsubscribe = await subscribeNotificationClicks(clicked);
    await expect(sendNotification("t", "b", true, id)).resolves.toBe(true);
    const token = sentArgs().alertId;
    expect(token).toMatch(/^[0-9A-Za-z._:-]{1,240}$/);
    expect(token).not.toBe(id);
    await sendNotification("t", "b", true, id);
    expect(sentArgs().alertId).toBe(token);
    host?.emit("desktop-notification-clicked", token);
    host?.emit("desktop-notification-clicked", "room-a-1");
    host?.emit("desktop-notification-clicked", "alert-token:999999");
    unsubscribe();
    expect(clicked.mock.calls).toEqual([[id], ["room-a-1"], ["alert-token:999999"]]);
  });

  it("keeps the latest 100 tokens", async () => {
    provideWebNotifications("granted");
    const clicked = vi.fn();
    const unsubscribe = await subscribeNotificationClicks(clicked);
    const tokens: string[] = [];
    for (let i = 0; i <= 100; i++) {
      await sendNotification("t", "b", true, `video/${i}`);
      tokens.push(sentArgs().alertId);
    }
    host?.emit("desktop-notification-clicked", tokens[0]);
    host?.emit("desktop-notification-clicked", tokens[1]);
    unsubscribe();
    expect(clicked.mock.calls).toEqual([[tokens[0]], ["video/1"]]);
  });

  it("hears clicks as the host event and stops hearing them after unsubscribing", async () => {
    const clicked = vi.fn();
    const unsubscribe = await subscribeNotificationClicks(clicked);
    host?.emit("desktop-notification-clicked", "alert-7");
    unsubscribe();
    host?.emit("desktop-notification-clicked", "alert-8");
    expect(clicked.mock.calls).toEqual([["alert-7"]]);
  });

  it("names the platform macos", () => {
    expect(platformName()).toBe("macos");
  });
});

describe("in a browser", () => {
  it("shows a web notification whose click focuses the page and raises the click event", async () => {
    provideWebNotifications("granted");
    const focus = vi.spyOn(window, "focus").mockImplementation(() => undefined);
    const clicked = vi.fn();
    const unsubscribe = await subscribeNotificationClicks(clicked);

    await expect(sendNotification("라이브!", "보러 와", true, "youtube-live-1")).resolves.toBe(
      true,
    );
    const [shown] = FakeNotification.shown;
    expect(shown?.title).toBe("라이브!");
    expect(shown?.options).toEqual({ body: "보러 와" });
    shown?.onclick?.();
    expect(focus).toHaveBeenCalled();
    expect(clicked).toHaveBeenCalledWith("youtube-live-1");
    expect(shown?.close).toHaveBeenCalled();
    unsubscribe();
  });

  it("answers false, not a rejection, when the browser refuses to make the notification", async () => {
    provideWebNotifications("granted");
    class RefusingNotification extends FakeNotification {
      constructor(title: string, options: NotificationOptions) {
        super(title, options);
        throw new TypeError("Illegal constructor");
      }
    }
    Object.defineProperty(window, "Notification", { value: RefusingNotification });
    await expect(sendNotification("t", "b", true, "id")).resolves.toBe(false);
    await expect(sendDesktopNotification({ title: "t", body: "b", alertId: "id" })).rejects.toThrow(
      HostCallError,
    );
  });

  it("shows a notification without an id that does nothing on click", async () => {
    provideWebNotifications("granted");
    await expect(sendNotification("t", "b")).resolves.toBe(true);
    expect(FakeNotification.shown[0]?.onclick).toBeNull();
  });

  it("ignores page events whose detail is not a text", async () => {
    const clicked = vi.fn();
    const unsubscribe = await subscribeNotificationClicks(clicked);
    window.dispatchEvent(new CustomEvent("desktop-notification-clicked", { detail: 5 }));
    window.dispatchEvent(new Event("desktop-notification-clicked"));
    unsubscribe();
    window.dispatchEvent(new CustomEvent("desktop-notification-clicked", { detail: "late" }));
    expect(clicked).not.toHaveBeenCalled();
  });

  it("has no permission and shows nothing without web notifications", async () => {
    await expect(hasNotificationPermission()).resolves.toBe(false);
    await expect(requestNotificationPermission()).resolves.toBe(false);
    await expect(sendNotification("t", "b", true, "id")).resolves.toBe(false);
  });

  it.each([
    ["default", "granted", true, 1],
    ["default", "denied", false, 1],
    ["denied", "granted", false, 0],
    ["granted", "denied", true, 0],
  ] as const)(
    "request with permission %s (asked: %s) answers %s",
    async (current, asked, expected, asks) => {
      provideWebNotifications(current);
      FakeNotification.requestPermission.mockResolvedValueOnce(asked);
      await expect(requestNotificationPermission()).resolves.toBe(expected);
      expect(FakeNotification.requestPermission).toHaveBeenCalledTimes(asks);
    },
  );

  it("names the platform windows in a browser on Windows", () => {
    useUserAgent(windowsUserAgent);
    expect(platformName()).toBe("windows");
  });
});
