// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { askDiskFault } from "./diskCheck";
import { createStoredCell } from "./storedCell";
import type { StorageFault } from "./storageFault";

// A cell over a plain variable, with the host's word on the disk given by the test.
function diskCell(answers: () => StorageFault | null) {
  const writes: { value: string[]; again: boolean }[] = [];
  const cell = createStoredCell<string[]>(
    [],
    (value, again) => {
      writes.push({ value, again });
      return true;
    },
    { reachesDisk: async () => answers() },
  );
  return { cell, writes };
}

const settle = () => vi.advanceTimersByTimeAsync(0);
const saved = (value: string[]) => ({ value, saveFailed: false, fault: null, saving: false });
const unsaved = (value: string[], fault: StorageFault) => ({
  value,
  saveFailed: true,
  fault,
  saving: false,
});

let host: FakeHost | undefined;

afterEach(() => {
  vi.useRealTimers();
  host?.remove();
  host = undefined;
});

describe("a stored cell whose writes the disk must take", () => {
  it.each<[StorageFault | null]>([[null], ["full"], ["read-only"], ["unwritable"]])(
    "after the host answers %s, the change counts as saved only without a fault",
    async (answer) => {
      vi.useFakeTimers();
      const { cell } = diskCell(() => answer);
      expect(cell.set(["포미"])).toBe(true);
      expect(cell.get()).toEqual({ ...saved(["포미"]), saving: true });
      await settle();
      expect(cell.get()).toEqual(answer ? unsaved(["포미"], answer) : saved(["포미"]));
      cell.stop();
    },
  );

  it("asks every minute while the disk refuses and writes the value again once it takes it", async () => {
    vi.useFakeTimers();
    let disk: StorageFault | null = "full";
    const { cell, writes } = diskCell(() => disk);
    cell.set(["하나"]);
    await settle();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(writes).toEqual([{ value: ["하나"], again: false }]);
    expect(cell.get().fault).toBe("full");

    disk = null;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(writes.at(-1)).toEqual({ value: ["하나"], again: true });
    expect(cell.get()).toEqual(saved(["하나"]));
    await vi.advanceTimersByTimeAsync(120_000);
    expect(writes).toHaveLength(2);
  });

  it("goes by the answer to the latest write, whatever order the answers come in", async () => {
    vi.useFakeTimers();
    const answers: ((fault: StorageFault | null) => void)[] = [];
    const cell = createStoredCell<string[]>([], () => true, {
      reachesDisk: () => new Promise((resolve) => answers.push(resolve)),
    });
    cell.set(["하나"]);
    cell.set(["하나", "둘"]);
    answers[1]?.(null);
    await settle();
    answers[0]?.("full");
    await settle();
    expect(cell.get()).toEqual(saved(["하나", "둘"]));
  });

  it("counts a write the storage refuses as full, and writes it again a minute later", async () => {
    vi.useFakeTimers();
    let room = false;
    const reachesDisk = vi.fn(async () => null);
    const cell = createStoredCell<string[]>([], () => room, { reachesDisk });
    expect(cell.set(["하나"])).toBe(false);
    await settle();
    expect(cell.get()).toEqual(unsaved(["하나"], "full"));
    expect(reachesDisk).not.toHaveBeenCalled();

    room = true;
    await vi.advanceTimersByTimeAsync(59_999);
    expect(cell.get().fault).toBe("full");
    await vi.advanceTimersByTimeAsync(1);
    expect(cell.get()).toEqual(saved(["하나"]));
    expect(reachesDisk).toHaveBeenCalledOnce();
    cell.stop();
  });

  it("without the host, counts what storage took as saved and tries a refused write every minute", async () => {
    vi.useFakeTimers();
    const writes: boolean[] = [];
    let room = false;
    const cell = createStoredCell<string[]>([], () => {
      writes.push(room);
      return room;
    });
    cell.set(["하나"]);
    expect(cell.get()).toEqual(unsaved(["하나"], "full"));
    room = true;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(cell.get()).toEqual(saved(["하나"]));
    await vi.advanceTimersByTimeAsync(120_000);
    expect(writes).toEqual([false, true]);
  });
});

describe("a stored cell asking the host through the disk check", () => {
  it.each<[string, () => unknown]>([
    [
      "rejects",
      () => {
        throw "명령을 처리하다 멈췄어요.";
      },
    ],
    ["answers weird", () => ({ state: "weird" })],
    ["never answers", () => new Promise(() => undefined)],
  ])("counts a check that %s as unsaved and never as saved, for ten minutes", async (_, answer) => {
    vi.useFakeTimers();
    host = installFakeHost();
    host.answer("check_web_storage", answer);
    const writes: string[][] = [];
    const cell = createStoredCell<string[]>(
      [],
      (value) => {
        writes.push(value);
        return true;
      },
      { reachesDisk: askDiskFault },
    );
    const seen = new Set<string>();
    cell.subscribe(() => seen.add(JSON.stringify(cell.get())));
    cell.set(["하나"]);
    for (let minute = 0; minute < 10; minute += 1) await vi.advanceTimersByTimeAsync(60_000);
    expect(cell.get()).toEqual(unsaved(["하나"], "unwritable"));
    expect([...seen].map((state) => JSON.parse(state))).not.toContainEqual(saved(["하나"]));
    const asked = host.calls.filter((call) => call.command === "check_web_storage").length;
    expect(asked).toBeGreaterThanOrEqual(10);

    host.answer("check_web_storage", () => ({ state: "ok" }));
    await vi.advanceTimersByTimeAsync(60_000 + 10_000);
    expect(cell.get()).toEqual(saved(["하나"]));
    cell.stop();
  });
});
