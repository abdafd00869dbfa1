import { describe, expect, it } from "vitest";
import { MemoryStorage } from "../testing/fakeHost";
import { AccessCodeKeeper, memoryBackend, type AccessCodeBackend } from "./accessCodeKeeper";
import { defaultSettings } from "./settings";
import {
  loadProtectedAccessCode,
  loadSettings,
  saveSettings,
  settingsStorageKey,
} from "./settingsStorage";

function storageWith(text: string | null): MemoryStorage {
  const storage = new MemoryStorage();
  if (text !== null) storage.setItem(settingsStorageKey, text);
  return storage;
}

function storedRecord(storage: Storage): Record<string, unknown> {
  return JSON.parse(storage.getItem(settingsStorageKey) ?? "null") as Record<string, unknown>;
}

/** A protected store in memory whose reads and writes can be made to fail. */
function fakeStore(initial: string | null = null) {
  const state = { code: initial, failReads: false, failWrites: false, writes: [] as string[] };
  const backend: AccessCodeBackend = {
    protectsCode: true,
    read: async () => {
      if (state.failReads) throw "키링을 열지 못했어요.";
      return state.code;
    },
    write: async (code) => {
      state.writes.push(code);
      if (state.failWrites) throw "키링에 저장하지 못했어요.";
      state.code = code === "" ? null : code;
    },
  };
  return { state, keeper: new AccessCodeKeeper(backend) };
}

describe("loadSettings", () => {
  it.each([
    ["nothing stored", null],
    ["text that is not JSON", "{oops"],
    ["null", "null"],
  ])("%s gives the defaults", (_name, text) => {
    expect(loadSettings(storageWith(text))).toEqual(defaultSettings());
  });

  it("normalises a stored record field by field", () => {
    const settings = loadSettings(storageWith('{"opacity":0.2,"volume":null,"autostart":true}'));
    expect(settings).toEqual({ ...defaultSettings(), opacity: 0.35, volume: 0, autostart: true });
  });

  it("gives the defaults when web storage cannot be reached", () => {
    expect(loadSettings(undefined)).toEqual(defaultSettings());
  });
});

describe("saving and the access code", () => {
  it("never writes the code into web storage and hands it to the protected store", async () => {
    const storage = storageWith(null);
    const { state, keeper } = fakeStore();
    await loadProtectedAccessCode(storage, keeper);
    saveSettings({ ...defaultSettings(), messageAccessCode: "654321" }, storage, keeper);
    await keeper.settled();
    expect(storedRecord(storage)).not.toHaveProperty("messageAccessCode");
    expect(storedRecord(storage)).toEqual(
      Object.fromEntries(
        Object.entries(defaultSettings()).filter(([key]) => key !== "messageAccessCode"),
      ),
    );
    expect(state.code).toBe("654321");
  });

  it("moves a code of an old record into the protected store; the next write drops the key", async () => {
    const storage = storageWith('{"messageAccessCode":"123456","opacity":0.5}');
    const { state, keeper } = fakeStore();
    const settings = loadSettings(storage);
    expect(settings.messageAccessCode).toBe("123456");
    saveSettings(settings, storage, keeper);
    expect(storedRecord(storage).messageAccessCode).toBe("123456");

    await expect(loadProtectedAccessCode(storage, keeper)).resolves.toBe("123456");
    expect(state.code).toBe("123456");
    saveSettings(settings, storage, keeper);
    expect(storedRecord(storage)).not.toHaveProperty("messageAccessCode");
    expect(storedRecord(storage).opacity).toBe(0.5);
  });

  it("prefers the protected store's code over an old record's and does not overwrite it", async () => {
    const storage = storageWith('{"messageAccessCode":"111111"}');
    const { state, keeper } = fakeStore("222222");
    saveSettings(loadSettings(storage), storage, keeper);
    await expect(loadProtectedAccessCode(storage, keeper)).resolves.toBe("222222");
    await keeper.settled();
    expect(state.writes).toEqual([]);
    expect(state.code).toBe("222222");
  });

  it("keeps an old record's code in place while the protected store refuses it", async () => {
    const storage = storageWith('{"messageAccessCode":"123456"}');
    const { state, keeper } = fakeStore();
    state.failWrites = true;
    await expect(loadProtectedAccessCode(storage, keeper)).resolves.toBe("123456");
    saveSettings({ ...defaultSettings(), messageAccessCode: "123456" }, storage, keeper);
    await keeper.settled();
    expect(storedRecord(storage).messageAccessCode).toBe("123456");

    state.failWrites = false;
    saveSettings(
      { ...defaultSettings(), messageAccessCode: "123456", volume: 0.2 },
      storage,
      keeper,
    );
    await keeper.settled();
    saveSettings(
      { ...defaultSettings(), messageAccessCode: "123456", volume: 0.2 },
      storage,
      keeper,
    );
    expect(state.code).toBe("123456");
    expect(storedRecord(storage)).not.toHaveProperty("messageAccessCode");
  });

  it("writes nothing to the store it could not read until the code changes", async () => {
    const storage = storageWith(null);
    const { state, keeper } = fakeStore("999999");
    state.failReads = true;
    await expect(loadProtectedAccessCode(storage, keeper)).resolves.toBe("");
    saveSettings(defaultSettings(), storage, keeper);
    await keeper.settled();
    expect(state.writes).toEqual([]);
    saveSettings({ ...defaultSettings(), messageAccessCode: "1" }, storage, keeper);
    await keeper.settled();
    expect(state.writes).toEqual(["1"]);
  });

  it("stores codes still being typed in order and clears the store for an empty code", async () => {
    const storage = storageWith(null);
    const { state, keeper } = fakeStore();
    await loadProtectedAccessCode(storage, keeper);
    for (const code of ["1", "12", "123", ""]) {
      saveSettings({ ...defaultSettings(), messageAccessCode: code }, storage, keeper);
    }
    await keeper.settled();
    expect(state.writes).toEqual(["1", "12", "123", ""]);
    expect(state.code).toBeNull();
  });

  it("answers false and keeps going when web storage refuses the write", async () => {
    const storage = storageWith(null);
    storage.refuseWrites = true;
    const { keeper } = fakeStore();
    expect(saveSettings(defaultSettings(), storage, keeper)).toBe(false);
    storage.refuseWrites = false;
    expect(saveSettings(defaultSettings(), storage, keeper)).toBe(true);
  });

  it("ignores an invalid code in the protected store", async () => {
    const { keeper } = fakeStore("12ab56");
    await expect(loadProtectedAccessCode(storageWith(null), keeper)).resolves.toBe("");
  });
});

describe("how safely the access code is kept", () => {
  it("reports the host's text for a refused write until a write succeeds", async () => {
    const storage = storageWith(null);
    const { state, keeper } = fakeStore();
    await loadProtectedAccessCode(storage, keeper);
    expect(keeper.status()).toEqual({ kept: true, failure: null });

    state.failWrites = true;
    saveSettings({ ...defaultSettings(), messageAccessCode: "123456" }, storage, keeper);
    expect(keeper.status().kept).toBe(false);
    await keeper.settled();
    expect(keeper.status()).toEqual({ kept: false, failure: "키링에 저장하지 못했어요." });

    state.failWrites = false;
    saveSettings({ ...defaultSettings(), messageAccessCode: "123456" }, storage, keeper);
    await keeper.settled();
    expect(keeper.status()).toEqual({ kept: true, failure: null });
    expect(state.code).toBe("123456");
  });

  it("writes a code asked for while the store was being read, and lets it win", async () => {
    const storage = storageWith(null);
    const writes: string[] = [];
    let answerRead: (code: string | null) => void = () => undefined;
    const slowKeeper = new AccessCodeKeeper({
      protectsCode: true,
      read: () => new Promise((resolve) => (answerRead = resolve)),
      write: async (code) => {
        writes.push(code);
      },
    });
    const loading = loadProtectedAccessCode(storage, slowKeeper);
    saveSettings({ ...defaultSettings(), messageAccessCode: "" }, storage, slowKeeper);
    saveSettings({ ...defaultSettings(), messageAccessCode: "2468" }, storage, slowKeeper);
    expect(writes).toEqual([]);
    answerRead("111111");
    await expect(loading).resolves.toBe("2468");
    expect(writes).toEqual(["2468"]);
    expect(slowKeeper.status().kept).toBe(true);
  });

  it("leaves an old record's code in web storage in a browser preview, which has no safer store", async () => {
    const storage = storageWith('{"messageAccessCode":"123456"}');
    const keeper = new AccessCodeKeeper(memoryBackend());
    await expect(loadProtectedAccessCode(storage, keeper)).resolves.toBe("123456");
    saveSettings({ ...defaultSettings(), messageAccessCode: "123456" }, storage, keeper);
    await keeper.settled();
    saveSettings({ ...defaultSettings(), messageAccessCode: "123456" }, storage, keeper);
    expect(storedRecord(storage).messageAccessCode).toBe("123456");
    expect(keeper.status()).toEqual({ kept: false, failure: null });
  });
});
