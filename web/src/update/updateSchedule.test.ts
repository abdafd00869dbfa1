import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeUpdater } from "./fakeUpdater";
import type { Updater } from "./runUpdateFlow";
import { startUpdateSchedule } from "./updateSchedule";

function schedule(updater: Updater, hasHost = true) {
  const labels: string[] = [];
  const stop = startUpdateSchedule({
    hasHost: () => hasHost,
    appVersion: "0.7.31",
    runningVersion: async () => "0.7.31",
    updater,
    onLabel: (label) => labels.push(label),
  });
  return { labels, stop };
}

describe("the update schedule", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("checks 4 s after start, then every 6 hours while up to date", async () => {
    const { updater } = fakeUpdater(null);
    const { labels, stop } = schedule(updater);
    await vi.advanceTimersByTimeAsync(3_999);
    expect(updater.check).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(labels).toEqual(["자동 업데이트 확인 중…", "v0.7.31 최신 버전"]);
    await vi.advanceTimersByTimeAsync(21_600_000 - 1);
    expect(updater.check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(updater.check).toHaveBeenCalledTimes(2);
    stop();
  });

  it("retries 15 minutes after a failure, with the retry label", async () => {
    const { updater } = fakeUpdater(null);
    vi.mocked(updater.check).mockRejectedValueOnce("업데이트 서버에 연결하지 못했어요.");
    const { labels, stop } = schedule(updater);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(labels.at(-1)).toBe("자동 업데이트 재시도 예정");
    await vi.advanceTimersByTimeAsync(900_000);
    expect(updater.check).toHaveBeenCalledTimes(2);
    expect(labels.at(-1)).toBe("v0.7.31 최신 버전");
    stop();
  });

  it("never runs two checks at once", async () => {
    let finish!: () => void;
    const { updater } = fakeUpdater(null);
    vi.mocked(updater.check).mockImplementationOnce(
      () => new Promise((resolve) => (finish = () => resolve(null))),
    );
    const { stop } = schedule(updater);
    await vi.advanceTimersByTimeAsync(4_000);
    // A slow check outlasts the interval; the timer chain waits for it.
    await vi.advanceTimersByTimeAsync(3 * 21_600_000);
    expect(updater.check).toHaveBeenCalledTimes(1);
    finish();
    await vi.advanceTimersByTimeAsync(21_600_000);
    expect(updater.check).toHaveBeenCalledTimes(2);
    stop();
  });

  it("shows the preview label without the host and runs nothing more", async () => {
    const { updater } = fakeUpdater("0.7.32");
    const { labels } = schedule(updater, false);
    await vi.advanceTimersByTimeAsync(10 * 21_600_000);
    expect(labels).toEqual(["v0.7.31 웹 미리보기"]);
    expect(updater.check).not.toHaveBeenCalled();
  });

  it("after stopping, a pending run never starts and a running one changes no label", async () => {
    let finish!: () => void;
    const { updater } = fakeUpdater(null);
    vi.mocked(updater.check).mockImplementationOnce(
      () => new Promise((resolve) => (finish = () => resolve(null))),
    );
    const { labels, stop } = schedule(updater);
    await vi.advanceTimersByTimeAsync(4_000);
    stop();
    finish();
    await vi.advanceTimersByTimeAsync(21_600_000);
    expect(labels).toEqual(["자동 업데이트 확인 중…"]);
    expect(updater.check).toHaveBeenCalledTimes(1);
  });
});
