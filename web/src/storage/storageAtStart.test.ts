// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, MemoryStorage, type FakeHost } from "../testing/fakeHost";
import { askDiskFault, diskCheckLimitMs } from "./diskCheck";
import { answerStart, readStorageText } from "./pageStorage";
import { noteStorageAtStart, unreadableAtStart } from "./storageAtStart";
import { writeStoredText } from "./storedJson";

let host: FakeHost | undefined;

afterEach(() => {
  vi.useRealTimers();
  host?.remove();
  host = undefined;
  answerStart(false);
  localStorage.clear();
});

describe("the host's word on the disk", () => {
  it.each<[string, () => unknown, string | null]>([
    ["ok", () => ({ state: "ok" }), null],
    ["full", () => ({ state: "full" }), "full"],
    ["read-only", () => ({ state: "read-only" }), "read-only"],
    ["an unknown state", () => ({ state: "what" }), "unwritable"],
    [
      "a refusal",
      () => {
        throw "명령을 처리하다 멈췄어요.";
      },
      "unwritable",
    ],
  ])("takes %s as the fault %s", async (_, answer, fault) => {
    host = installFakeHost();
    host.answer("check_web_storage", answer);
    await expect(askDiskFault()).resolves.toBe(fault);
  });

  it("takes no answer within the limit as a disk that takes no writes", async () => {
    vi.useFakeTimers();
    host = installFakeHost();
    host.answer("check_web_storage", () => new Promise(() => undefined));
    let fault: string | null | undefined;
    void askDiskFault().then((answer) => (fault = answer));
    await vi.advanceTimersByTimeAsync(diskCheckLimitMs - 1);
    expect(fault).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(fault).toBe("unwritable");
  });

  it("takes the browser's storage as reaching the disk when there is no host", async () => {
    await expect(askDiskFault()).resolves.toBeNull();
  });
});

describe("storage at start", () => {
  it.each([
    ["held nothing, cannot be written", 0, { state: "read-only" }, "read-only"],
    ["held something, cannot be written", 1, { state: "read-only" }, null],
    ["held nothing, takes writes", 0, { state: "ok" }, null],
    [
      "held nothing, takes writes since a start that could not",
      0,
      { state: "ok", firstState: "full" },
      "full",
    ],
    [
      "held nothing, cannot be written since a start that could",
      0,
      { state: "unwritable", firstState: "ok" },
      "unwritable",
    ],
  ])("storage that %s is unreadable: %s", async (_, items, answer, expected) => {
    host = installFakeHost();
    host.answer("check_web_storage", () => answer);
    const storage = new MemoryStorage();
    for (let i = 0; i < items; i += 1) storage.setItem(`key-${i}`, "[]");
    noteStorageAtStart(storage);
    // Until the answer is in, a write stays in memory: reads see it, storage does not hold it.
    expect(writeStoredText("pomizell-test:v1", "[]", localStorage)).toBe(true);
    expect(readStorageText(localStorage, "pomizell-test:v1")).toBe("[]");
    expect(localStorage.getItem("pomizell-test:v1")).toBeNull();
    await expect(unreadableAtStart()).resolves.toBe(expected);
    await expect(unreadableAtStart()).resolves.toBe(expected);
    expect(host.calls.map((call) => call.command)).toEqual(["check_web_storage"]);
    // Unread storage takes no write for the run: it would replace what the disk holds.
    expect(localStorage.getItem("pomizell-test:v1")).toBe(expected === null ? "[]" : null);
    expect(writeStoredText("pomizell-test:v2", "{}", localStorage)).toBe(expected === null);
    expect(localStorage.getItem("pomizell-test:v2")).toBe(expected === null ? "{}" : null);
  });

  it("a start whose check fails, with storage empty, counts as unreadable", async () => {
    host = installFakeHost();
    host.answer("check_web_storage", () => ({ state: 3 }));
    noteStorageAtStart(new MemoryStorage());
    await expect(unreadableAtStart()).resolves.toBe("unwritable");
  });
});
