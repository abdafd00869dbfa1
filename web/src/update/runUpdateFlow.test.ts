import { describe, expect, it, vi } from "vitest";
import { fakeUpdater } from "./fakeUpdater";
import { runUpdateFlow, type Updater } from "./runUpdateFlow";
import { updateStatusLabel, type UpdateStatus } from "./updateStatus";

async function labelsOf(updater: Updater): Promise<string[]> {
  const statuses: UpdateStatus[] = [];
  await runUpdateFlow(updater, (status) => statuses.push(status));
  return statuses.map((status) => updateStatusLabel(status, "0.7.31"));
}

describe("runUpdateFlow", () => {
  it("reports up to date when nothing is offered, and restarts nothing", async () => {
    const { updater, relaunch } = fakeUpdater(null);
    const statuses: UpdateStatus[] = [];
    await expect(runUpdateFlow(updater, (s) => statuses.push(s))).resolves.toEqual({
      outcome: "up-to-date",
    });
    expect(statuses).toEqual([{ phase: "checking" }, { phase: "up-to-date" }]);
    expect(relaunch).not.toHaveBeenCalled();
  });

  it("goes through every phase of a download of 1,000 bytes in 600 and 400", async () => {
    const { updater, relaunch } = fakeUpdater("0.7.32", [
      { event: "Started", contentLength: 1000 },
      { event: "Progress", chunkLength: 600 },
      { event: "Progress", chunkLength: "400" },
      { event: "Finished" },
    ]);
    expect(await labelsOf(updater)).toEqual([
      "자동 업데이트 확인 중…",
      "v0.7.32 자동 업데이트 준비 중…",
      "v0.7.32 내려받는 중 0%",
      "v0.7.32 내려받는 중 60%",
      "v0.7.32 내려받는 중 99%",
      "v0.7.32 설치 중…",
      "v0.7.32 설치 완료 · 다시 시작 중…",
    ]);
    expect(relaunch).toHaveBeenCalledOnce();
  });

  it.each([
    ["no length", undefined],
    ["a length as text", "1000"],
    ["a zero length", 0],
    ["an infinite length", Number.POSITIVE_INFINITY],
  ])("shows no percentage when the facility reports %s", async (_, contentLength) => {
    const { updater } = fakeUpdater("0.7.32", [
      { event: "Started", contentLength },
      { event: "Progress", chunkLength: 600 },
      { event: "Progress", chunkLength: "bad" },
      { event: "Progress", chunkLength: -5 },
    ]);
    const labels = await labelsOf(updater);
    expect(labels.slice(2, 6)).toEqual(Array(4).fill("v0.7.32 내려받는 중…"));
  });

  it("resolves with the installed version", async () => {
    const { updater } = fakeUpdater("0.7.32");
    await expect(runUpdateFlow(updater, () => {})).resolves.toEqual({
      outcome: "installed",
      version: "0.7.32",
    });
  });

  it.each(["check", "install", "relaunch"] as const)(
    "rejects when the %s step fails",
    async (step) => {
      const { updater, downloadAndInstall, relaunch } = fakeUpdater("0.7.32");
      const failure = new Error("서명이 올바르지 않아요.");
      if (step === "check") vi.mocked(updater.check).mockRejectedValue(failure);
      if (step === "install") downloadAndInstall.mockRejectedValue(failure);
      if (step === "relaunch") relaunch.mockRejectedValue(failure);
      await expect(runUpdateFlow(updater, () => {})).rejects.toBe(failure);
      if (step !== "relaunch") expect(relaunch).not.toHaveBeenCalled();
    },
  );
});
