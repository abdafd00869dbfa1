// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { AccessCodeKeeper, keyringBackend } from "./accessCodeKeeper";
import { settingsStorageKey } from "./settingsStorage";
import { useSettings, type SettingsControls } from "./useSettings";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let host: FakeHost;
let root: Root;
let controls: SettingsControls;

let keeper: AccessCodeKeeper;

function Probe() {
  controls = useSettings(keeper);
  return null;
}

async function mount() {
  root = createRoot(document.createElement("div"));
  await act(async () => root.render(<Probe />));
}

/** A keyring whose read answers when the test says so and whose writes can be refused. */
function slowKeyring(initial: string | null) {
  const keyring = { code: initial, refuse: false, answerRead: () => undefined as void };
  host.answer(
    "shell:secret/get_access_code",
    () => new Promise((resolve) => (keyring.answerRead = () => resolve(keyring.code))),
  );
  host.answer("shell:secret/set_access_code", (args) => {
    if (keyring.refuse) throw "키링에 번호를 저장하지 못했어요.";
    keyring.code = String(args?.code);
    return null;
  });
  return keyring;
}

function windowCalls() {
  return host.calls.filter((call) => !call.command.startsWith("shell:secret/"));
}

beforeEach(() => {
  localStorage.clear();
  host = installFakeHost();
  keeper = new AccessCodeKeeper(keyringBackend);
});

afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
});

describe("useSettings under the host", () => {
  it("writes the normalised record back and applies opacity and always-on-top at start", async () => {
    localStorage.setItem(settingsStorageKey, '{"opacity":0.1,"alwaysOnTop":false,"junk":1}');
    await mount();
    expect(JSON.parse(localStorage.getItem(settingsStorageKey) ?? "{}")).toMatchObject({
      opacity: 0.35,
      alwaysOnTop: false,
    });
    expect(localStorage.getItem(settingsStorageKey)).not.toContain("junk");
    expect(windowCalls()).toEqual([
      { command: "set_window_opacity", args: { opacity: 0.35 } },
      { command: "set_current_window_always_on_top", args: { enabled: false } },
    ]);
  });

  it("applies a changed opacity once and ignores the host's refusal", async () => {
    host.answer("set_window_opacity", () => {
      throw "창 투명도를 변경하지 못했어요.";
    });
    await mount();
    host.calls.length = 0;
    await act(async () => controls.updateSettings({ opacity: 0.6 }));
    expect(windowCalls()).toEqual([{ command: "set_window_opacity", args: { opacity: 0.6 } }]);
    expect(controls.settings.opacity).toBe(0.6);
  });

  it("setAlwaysOnTop changes the field only after the host agreed", async () => {
    await mount();
    host.answer("set_current_window_always_on_top", () => {
      throw "항상 위 설정을 바꾸지 못했어요.";
    });
    await act(async () => controls.setAlwaysOnTop(false));
    expect(controls.settings.alwaysOnTop).toBe(true);

    host.answer("set_current_window_always_on_top", () => null);
    host.calls.length = 0;
    await act(async () => controls.setAlwaysOnTop(false));
    expect(controls.settings.alwaysOnTop).toBe(false);
    expect(windowCalls()).toEqual([
      { command: "set_current_window_always_on_top", args: { enabled: false } },
      { command: "set_current_window_always_on_top", args: { enabled: false } },
    ]);
  });

  it("takes the access code from the keyring and keeps it out of web storage", async () => {
    localStorage.setItem(settingsStorageKey, '{"messageAccessCode":"123456"}');
    const keyring: { code: string | null } = { code: null };
    host.answer("shell:secret/get_access_code", () => keyring.code);
    host.answer("shell:secret/set_access_code", (args) => {
      keyring.code = String(args?.code);
      return null;
    });
    await mount();
    expect(controls.settings.messageAccessCode).toBe("123456");
    expect(keyring.code).toBe("123456");
    expect(localStorage.getItem(settingsStorageKey)).not.toContain("messageAccessCode");
    await act(async () => controls.updateSettings({ messageAccessCode: "654321" }));
    expect(keyring.code).toBe("654321");
    expect(localStorage.getItem(settingsStorageKey)).not.toContain("654321");
  });

  it("keeps a code typed before the keyring answered and writes it", async () => {
    const keyring = slowKeyring("111111");
    await mount();
    await act(async () => controls.updateSettings({ messageAccessCode: "222222" }));
    await act(async () => keyring.answerRead());
    expect(controls.settings.messageAccessCode).toBe("222222");
    expect(keyring.code).toBe("222222");
    expect(controls.accessCodeStatus).toEqual({ kept: true, failure: null });
  });

  it("shows the host's text when the keyring refuses the code, and clears it once kept", async () => {
    const keyring = slowKeyring(null);
    await mount();
    await act(async () => keyring.answerRead());
    expect(controls.accessCodeStatus).toEqual({ kept: true, failure: null });
    keyring.refuse = true;
    await act(async () => controls.updateSettings({ messageAccessCode: "123456" }));
    expect(controls.accessCodeStatus).toEqual({
      kept: false,
      failure: "키링에 번호를 저장하지 못했어요.",
    });
    keyring.refuse = false;
    await act(async () => controls.updateSettings({ messageAccessCode: "123456", volume: 0.3 }));
    expect(controls.accessCodeStatus).toEqual({ kept: true, failure: null });
    expect(keyring.code).toBe("123456");
  });

  it("drops an old record's code from web storage once the keyring holds it", async () => {
    localStorage.setItem(settingsStorageKey, '{"messageAccessCode":"123456"}');
    const keyring = slowKeyring(null);
    await mount();
    expect(localStorage.getItem(settingsStorageKey)).toContain("123456");
    await act(async () => keyring.answerRead());
    expect(keyring.code).toBe("123456");
    expect(localStorage.getItem(settingsStorageKey)).not.toContain("messageAccessCode");
  });
});
