// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { settingsStorageKey } from "./settingsStorage";
import { useSettings, type SettingsControls } from "./useSettings";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let host: FakeHost;
let root: Root;
let controls: SettingsControls;

function Probe() {
  controls = useSettings();
  return null;
}

async function mount() {
  root = createRoot(document.createElement("div"));
  await act(async () => root.render(<Probe />));
}

function windowCalls() {
  return host.calls.filter((call) => !call.command.startsWith("shell:secret/"));
}

beforeEach(() => {
  localStorage.clear();
  host = installFakeHost();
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
});
