import { afterEach, describe, expect, it, vi } from "vitest";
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

afterEach(() => vi.useRealTimers());

describe("a stored cell whose writes the disk must take", () => {
  it.each<[StorageFault | null, boolean]>([
    [null, false],
    ["full", true],
    ["read-only", true],
    ["unwritable", true],
  ])("after the host answers %s, the change counts as unsaved: %s", async (answer, failed) => {
    vi.useFakeTimers();
    const { cell } = diskCell(() => answer);
    expect(cell.set(["포미"])).toBe(true);
    expect(cell.get()).toEqual({ value: ["포미"], saveFailed: false, fault: null });
    await settle();
    expect(cell.get()).toEqual({ value: ["포미"], saveFailed: failed, fault: answer });
    cell.stop();
  });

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
    expect(cell.get()).toEqual({ value: ["하나"], saveFailed: false, fault: null });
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
    expect(cell.get()).toEqual({ value: ["하나", "둘"], saveFailed: false, fault: null });
  });

  it("counts a write the storage refuses as full without asking the host", async () => {
    const reachesDisk = vi.fn(async () => null);
    const cell = createStoredCell<string[]>([], () => false, { reachesDisk });
    expect(cell.set(["하나"])).toBe(false);
    await Promise.resolve();
    expect(cell.get()).toEqual({ value: ["하나"], saveFailed: true, fault: "full" });
    expect(reachesDisk).not.toHaveBeenCalled();
  });
});
