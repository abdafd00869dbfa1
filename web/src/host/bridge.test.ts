// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { serverOrigin } from "../config/serverOrigin";
import {
  installFakeHost,
  linuxUserAgent,
  useUserAgent,
  windowsUserAgent,
  type FakeHost,
} from "../testing/fakeHost";
import * as bridge from "./bridge";

const game = `${serverOrigin}/pomizell`;
let host: FakeHost | undefined;

afterEach(() => {
  host?.remove();
  host = undefined;
  useUserAgent(linuxUserAgent);
  vi.restoreAllMocks();
});

function spyOnPopups(opened: boolean = true) {
  return vi.spyOn(window, "open").mockImplementation(() => (opened ? ({} as Window) : null));
}

describe("platform tests", () => {
  it.each([
    [false, linuxUserAgent, { hasHost: false, windows: false, native: false }],
    [false, windowsUserAgent, { hasHost: false, windows: true, native: false }],
    [true, "Mozilla/5.0 (WINDOWS NT 10.0)", { hasHost: true, windows: true, native: true }],
    [true, linuxUserAgent, { hasHost: true, windows: false, native: false }],
  ])("host %s, agent %s", (withHost, agent, expected) => {
    if (withHost) host = installFakeHost();
    useUserAgent(agent);
    expect({
      hasHost: bridge.hasHost(),
      windows: bridge.isWindowsPlatform(),
      native: bridge.isNativeWindows(),
    }).toEqual(expected);
  });
});

describe("the host commands under the host", () => {
  beforeEach(() => {
    host = installFakeHost("sticky-n1");
  });

  it.each([
    [() => bridge.nativeNotificationAvailable(), "native_notification_available", undefined],
    [
      () => bridge.sendDesktopNotification({ title: "t", body: "b", alertId: "a" }),
      "send_desktop_notification",
      { title: "t", body: "b", alertId: "a" },
    ],
    [() => bridge.setWindowOpacity(0.5), "set_window_opacity", { opacity: 0.5 }],
    [
      () => bridge.setCurrentWindowAlwaysOnTop(false),
      "set_current_window_always_on_top",
      { enabled: false },
    ],
    [
      () => bridge.openExternalUrl("https://a.example/"),
      "open_external_url",
      { url: "https://a.example/" },
    ],
    [
      () => bridge.openLinkWindow("https://a.example/"),
      "open_link_window",
      { url: "https://a.example/" },
    ],
    [() => bridge.openGameWindow(), "open_game_window", undefined],
    [() => bridge.openReplyWindow("123456"), "open_reply_window", { accessCode: "123456" }],
    [
      () => bridge.openStickyNote({ noteId: "n1", alwaysOnTop: true }),
      "open_sticky_note",
      { noteId: "n1", alwaysOnTop: true },
    ],
    [() => bridge.showCurrentWindowWhenReady(), "show_current_window_when_ready", undefined],
    [() => bridge.closeCurrentWindow(), "close_current_window", undefined],
    [
      () => bridge.httpRequest({ method: "GET", url: "https://x.example/", body: undefined }),
      "http_request",
      { request: { method: "GET", url: "https://x.example/", body: null } },
    ],
  ])("%#: %s", async (call, command, args) => {
    const popup = spyOnPopups();
    await call();
    expect(host?.calls).toEqual([{ command, args }]);
    expect(popup).not.toHaveBeenCalled();
  });

  it("turns a rejection into an error carrying the host's text", async () => {
    host?.answer("open_reply_window", () => {
      throw "문자함 번호가 올바르지 않아요.";
    });
    await expect(bridge.openReplyWindow("12")).rejects.toEqual(
      new bridge.HostCallError("문자함 번호가 올바르지 않아요."),
    );
  });

  it.each([
    [{ state: "ok" }, "ok"],
    [{ state: "full" }, "full"],
    [{ state: "read-only", extra: 1 }, "read-only"],
    [{ state: "unwritable" }, "unwritable"],
    [{ state: "OK" }, null],
    [{ state: 1 }, null],
    ["ok", null],
    [null, null],
  ])("reads the web storage check's answer %j as %s", async (answer, state) => {
    host?.answer("check_web_storage", () => answer);
    const checked = bridge.checkWebStorage();
    if (state === null) await expect(checked).rejects.toBeInstanceOf(bridge.HostCallError);
    else await expect(checked).resolves.toBe(state);
    expect(host?.calls).toEqual([{ command: "check_web_storage", args: undefined }]);
  });

  it("reports the window label the shell gave", () => {
    expect(bridge.currentWindowLabel()).toBe("sticky-n1");
  });
});

describe("the browser substitutes", () => {
  it.each([
    [() => bridge.openGameWindow(), game, "pomizell-game", "popup,width=1180,height=820"],
    [() => bridge.openReplyWindow("123456"), game, "pomizell-reply", "popup,width=1180,height=820"],
    [
      () => bridge.openLinkWindow("https://v.video.example/x"),
      "https://v.video.example/x",
      "pomizell-link",
      "popup,width=1040,height=760",
    ],
    [
      () => bridge.openExternalUrl("https://v.video.example/y"),
      "https://v.video.example/y",
      "pomizell-link",
      "popup,width=1040,height=760",
    ],
    [
      () => bridge.openStickyNote({ noteId: "Memo-1 ok", alwaysOnTop: false }),
      "/?view=sticky&noteId=Memo-1%20ok",
      "sticky-Memo-1 ok",
      "popup,width=300,height=280",
    ],
  ])("%#: opens %s as %s", async (call, url, name, features) => {
    const popup = spyOnPopups();
    await call();
    expect(popup).toHaveBeenCalledWith(url, name, features);
  });

  it("finds the browser's storage writable: it refuses what it cannot keep itself", async () => {
    await expect(bridge.checkWebStorage()).resolves.toBe("ok");
  });

  it("fails when the browser blocks the pop-up", async () => {
    spyOnPopups(false);
    await expect(bridge.openGameWindow()).rejects.toThrow("창을 열지 못했어요.");
  });

  it.each([
    ["setWindowOpacity", () => bridge.setWindowOpacity(0.5)],
    ["setCurrentWindowAlwaysOnTop", () => bridge.setCurrentWindowAlwaysOnTop(true)],
    ["showCurrentWindowWhenReady", () => bridge.showCurrentWindowWhenReady()],
    ["closeCurrentWindow", () => bridge.closeCurrentWindow()],
    ["hideCurrentWindow", () => bridge.hideCurrentWindow()],
    ["startResizeFromSouthEast", () => bridge.startResizeFromSouthEast()],
    ["enableAutostart", () => bridge.enableAutostart()],
    ["restartProcess", () => bridge.restartProcess()],
  ])("%s does nothing and succeeds", async (_name, call) => {
    const popup = spyOnPopups();
    await expect(call()).resolves.toBeUndefined();
    expect(popup).not.toHaveBeenCalled();
  });

  it("answers the built-in version, no update and autostart off", async () => {
    await expect(bridge.applicationVersion()).resolves.toBe("0.7.31");
    await expect(bridge.checkForUpdate()).resolves.toBeNull();
    await expect(bridge.isAutostartEnabled()).resolves.toBe(false);
  });
});

describe("openLink and launchGame", () => {
  const dmg = `${serverOrigin.replace("://", "://www.")}/download/Pomizell.DMG`;

  it.each([
    [
      "Windows host",
      true,
      windowsUserAgent,
      "https://v.video.example/a b",
      "open_external_url",
      "https://v.video.example/a%20b",
    ],
    ["Windows host, a disk image", true, windowsUserAgent, dmg, "open_external_url", dmg],
    [
      "other host, a disk image on the server",
      true,
      linuxUserAgent,
      dmg,
      "shell:opener/open_url",
      dmg,
    ],
    [
      "other host, a disk image elsewhere",
      true,
      linuxUserAgent,
      "https://cdn.example/a.dmg",
      "open_link_window",
      "https://cdn.example/a.dmg",
    ],
    [
      "other host, a plain http disk image",
      true,
      linuxUserAgent,
      dmg.replace("https:", "http:"),
      "open_link_window",
      dmg.replace("https:", "http:"),
    ],
    [
      "other host, a link",
      true,
      linuxUserAgent,
      "https://v.video.example/a b",
      "open_link_window",
      "https://v.video.example/a b",
    ],
  ])("%s", async (_name, withHost, agent, url, command, sent) => {
    if (withHost) host = installFakeHost();
    useUserAgent(agent);
    await bridge.openLink(url);
    expect(host?.calls).toEqual([{ command, args: { url: sent } }]);
  });

  it("opens a link pop-up in a browser, also on Windows", async () => {
    useUserAgent(windowsUserAgent);
    const popup = spyOnPopups();
    await bridge.openLink("https://v.video.example/x");
    expect(popup).toHaveBeenCalledWith(
      "https://v.video.example/x",
      "pomizell-link",
      "popup,width=1040,height=760",
    );
  });

  it("rejects a link that is not an absolute URL", async () => {
    host = installFakeHost();
    await expect(bridge.openLink("/relative")).rejects.toThrow(bridge.HostCallError);
    expect(host.calls).toEqual([]);
  });

  const foreignSchemes = [
    "javascript:alert(document.domain)",
    "data:text/html,<script>alert(1)</script>",
    "file:///etc/passwd",
    "blob:https://orilune.example/1",
  ];
  const everyPath = [
    ["the browser", false, linuxUserAgent],
    ["the browser on Windows", false, windowsUserAgent],
    ["the Windows host", true, windowsUserAgent],
    ["another host", true, linuxUserAgent],
  ] as const;

  it.each(
    everyPath.flatMap(([path, withHost, agent]) =>
      foreignSchemes.map((url) => [path, url, withHost, agent] as const),
    ),
  )("on %s opens no link %s", async (_path, url, withHost, agent) => {
    const popup = spyOnPopups();
    if (withHost) host = installFakeHost();
    useUserAgent(agent);
    await expect(bridge.openLink(url)).rejects.toThrow(bridge.HostCallError);
    if (!withHost)
      await expect(bridge.openInDefaultBrowser(url)).rejects.toThrow(bridge.HostCallError);
    expect(host?.calls ?? []).toEqual([]);
    expect(popup).not.toHaveBeenCalled();
  });

  it.each([
    [windowsUserAgent, { command: "open_external_url", args: { url: game } }],
    [linuxUserAgent, { command: "open_game_window", args: undefined }],
  ])("launchGame under the host with %s", async (agent, call) => {
    host = installFakeHost();
    useUserAgent(agent);
    await bridge.launchGame();
    expect(host.calls).toEqual([call]);
  });
});

describe("the shell facilities", () => {
  beforeEach(() => {
    host = installFakeHost();
  });

  it.each([
    [() => bridge.hideCurrentWindow(), "shell:window/hide", undefined],
    [() => bridge.showCurrentWindow(), "shell:window/show", undefined],
    [() => bridge.focusCurrentWindow(), "shell:window/set_focus", undefined],
    [() => bridge.closeWindowDirectly(), "shell:window/close", undefined],
    [() => bridge.startWindowDrag(), "shell:window/start_dragging", undefined],
    [
      () => bridge.startResizeFromSouthEast(),
      "shell:window/start_resize_dragging",
      { direction: "SouthEast" },
    ],
    [() => bridge.isAutostartEnabled(), "shell:autostart/is_enabled", undefined],
    [() => bridge.enableAutostart(), "shell:autostart/enable", undefined],
    [() => bridge.disableAutostart(), "shell:autostart/disable", undefined],
    [() => bridge.checkForUpdate(), "shell:updater/check", undefined],
    [() => bridge.restartProcess(), "shell:process/restart", undefined],
    [
      () => bridge.openInDefaultBrowser("https://a.example/"),
      "shell:opener/open_url",
      { url: "https://a.example/" },
    ],
    [() => bridge.getStoredAccessCode(), "shell:secret/get_access_code", undefined],
    [
      () => bridge.setStoredAccessCode("123456"),
      "shell:secret/set_access_code",
      { code: "123456" },
    ],
    [() => bridge.clearStoredAccessCode(), "shell:secret/clear_access_code", undefined],
  ])("%#: %s", async (call, command, args) => {
    await call();
    expect(host?.calls).toEqual([{ command, args }]);
  });

  it.each([
    ["a version", "shell:app/version", "0.8.0-beta.1", () => bridge.applicationVersion()],
    ["a name", "shell:app/name", "포미젤", () => bridge.applicationName()],
    ["no update", "shell:updater/check", null, () => bridge.checkForUpdate()],
    [
      "an update",
      "shell:updater/check",
      { version: "0.8.0", rid: 7, date: "2025-01-01", body: 3 },
      () => bridge.checkForUpdate(),
    ],
  ])("takes %s from the shell", async (_name, command, answer, call) => {
    host?.answer(command, () => answer);
    const expected =
      answer !== null && typeof answer === "object"
        ? { version: "0.8.0", rid: 7, date: "2025-01-01" }
        : answer;
    await expect(call()).resolves.toEqual(expected);
    expect(host?.calls).toEqual([{ command, args: undefined }]);
  });

  it.each([
    ["shell:app/version", null, () => bridge.applicationVersion()],
    ["shell:app/version", 7, () => bridge.applicationVersion()],
    ["shell:app/version", "", () => bridge.applicationVersion()],
    ["shell:app/name", {}, () => bridge.applicationName()],
    ["shell:updater/check", {}, () => bridge.checkForUpdate()],
    ["shell:updater/check", { version: "0.8.0" }, () => bridge.checkForUpdate()],
    ["shell:updater/check", { version: null, rid: 1 }, () => bridge.checkForUpdate()],
    ["shell:updater/check", [], () => bridge.checkForUpdate()],
    ["shell:updater/check", "0.8.0", () => bridge.checkForUpdate()],
  ])("%s answering %j fails the call", async (command, answer, call) => {
    host?.answer(command, () => answer);
    await expect(call()).rejects.toThrow(bridge.HostCallError);
  });

  it("passes on only the three progress events of a download", async () => {
    host?.answer("shell:updater/download_and_install", () => {
      host?.emit("shell:updater/progress", { event: "Paused" });
      host?.emit("shell:updater/progress", { event: "Progress", chunkLength: 5 });
      host?.emit("shell:updater/progress", null);
      return null;
    });
    const progress = vi.fn();
    await bridge.downloadAndInstallUpdate({ version: "0.8.0", rid: 1 }, progress);
    expect(progress.mock.calls).toEqual([[{ event: "Progress", chunkLength: 5 }]]);
  });

  it("downloads an update while passing its progress on, then stops listening", async () => {
    host?.answer("shell:updater/check", () => ({ version: "0.8.0", rid: 7 }));
    host?.answer("shell:updater/download_and_install", () => {
      host?.emit("shell:updater/progress", { event: "Started", contentLength: 1000 });
      host?.emit("shell:updater/progress", { event: "Progress", chunkLength: 600 });
      host?.emit("shell:updater/progress", { event: "Finished" });
      return null;
    });
    const update = await bridge.checkForUpdate();
    expect(update).toEqual({ version: "0.8.0", rid: 7 });
    const progress = vi.fn();
    await bridge.downloadAndInstallUpdate(update!, progress);
    expect(progress.mock.calls.map(([event]) => event)).toEqual([
      { event: "Started", contentLength: 1000 },
      { event: "Progress", chunkLength: 600 },
      { event: "Finished" },
    ]);
    expect(host?.calls.at(-1)).toEqual({
      command: "shell:updater/download_and_install",
      args: { rid: 7 },
    });
    expect(host?.listenerCount("shell:updater/progress")).toBe(0);
  });

  it("passes the window's close request and the sync request on", async () => {
    const closing = vi.fn();
    const syncing = vi.fn();
    await bridge.subscribeCloseRequested(closing);
    const endSync = await bridge.subscribeDesktopSyncRequest(syncing);
    host?.emit("shell:close-requested", null);
    host?.emit("desktop-sync-request", null);
    endSync();
    host?.emit("desktop-sync-request", null);
    expect(closing).toHaveBeenCalledTimes(1);
    expect(syncing).toHaveBeenCalledTimes(1);
  });
});

describe("disposeWhenReady", () => {
  it("ends a subscription that resolves after the clean-up, once", async () => {
    const end = vi.fn();
    let resolve!: (value: () => void) => void;
    const cleanUp = bridge.disposeWhenReady(new Promise((res) => (resolve = res)));
    cleanUp();
    cleanUp();
    resolve(end);
    await Promise.resolve();
    await Promise.resolve();
    expect(end).toHaveBeenCalledTimes(1);
  });

  it("survives a subscription that fails", async () => {
    const cleanUp = bridge.disposeWhenReady(Promise.reject(new Error("no")));
    await Promise.resolve();
    expect(cleanUp).not.toThrow();
  });
});
