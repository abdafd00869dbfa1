// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { writeStoredText } from "../storage/storedJson";
import { installFakeHost, MemoryStorage, type FakeHost } from "../testing/fakeHost";
import { noteStorageAtStart, storageFault, unreadableAtStart } from "./storageHealth";

let host: FakeHost | undefined;

afterEach(() => {
  host?.remove();
  host = undefined;
});

describe("the host's word on web storage", () => {
  it.each([
    [{ state: "ok" }, null],
    [{ state: "full" }, "full"],
    [{ state: "read-only" }, "read-only"],
    [{ state: "what" }, null],
  ])("takes the answer %j as the fault %s", async (answer, fault) => {
    host = installFakeHost();
    host.answer("check_web_storage", () => answer);
    await expect(storageFault()).resolves.toBe(fault);
  });

  it("tells no fault when the check is refused or there is no host", async () => {
    await expect(storageFault()).resolves.toBeNull();
    host = installFakeHost();
    host.answer("check_web_storage", () => {
      throw "명령을 처리하다 멈췄어요.";
    });
    await expect(storageFault()).resolves.toBeNull();
  });

  it.each([
    ["held nothing, cannot be written", 0, "read-only", "read-only"],
    ["held something, cannot be written", 1, "read-only", null],
    ["held nothing, takes writes", 0, "ok", null],
  ])("at start, storage that %s is unreadable: %s", async (_, items, state, expected) => {
    host = installFakeHost();
    host.answer("check_web_storage", () => ({ state }));
    const storage = new MemoryStorage();
    for (let i = 0; i < items; i += 1) storage.setItem(`key-${i}`, "[]");
    noteStorageAtStart(storage);
    storage.setItem("written-after-start", "{}");
    await expect(unreadableAtStart()).resolves.toBe(expected);
    await expect(unreadableAtStart()).resolves.toBe(expected);
    expect(host.calls.map((call) => call.command)).toEqual(["check_web_storage"]);
    // Unread storage takes no write for the run: it would replace what the disk holds.
    localStorage.setItem("read-back", "yes");
    expect(writeStoredText("pomizell-test:v1", "[]")).toBe(expected === null);
    expect(localStorage.getItem("pomizell-test:v1")).toBe(expected === null ? "[]" : null);
    expect(writeStoredText("read-back", "no")).toBe(expected === null);
    localStorage.clear();
  });
});
