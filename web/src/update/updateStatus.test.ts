import { describe, expect, it } from "vitest";
import { browserPreviewLabel, updateStatusLabel, type UpdateStatus } from "./updateStatus";

describe("updateStatusLabel", () => {
  const offered = "0.7.32";
  it.each<[UpdateStatus, string]>([
    [{ phase: "checking" }, "자동 업데이트 확인 중…"],
    [{ phase: "up-to-date" }, "v0.7.31 최신 버전"],
    [{ phase: "available", version: offered }, "v0.7.32 자동 업데이트 준비 중…"],
    [
      { phase: "downloading", version: offered, downloadedBytes: 10, totalBytes: null },
      "v0.7.32 내려받는 중…",
    ],
    [
      { phase: "downloading", version: offered, downloadedBytes: 10, totalBytes: 0 },
      "v0.7.32 내려받는 중…",
    ],
    [
      { phase: "downloading", version: offered, downloadedBytes: 0, totalBytes: 1000 },
      "v0.7.32 내려받는 중 0%",
    ],
    [
      { phase: "downloading", version: offered, downloadedBytes: 609, totalBytes: 1000 },
      "v0.7.32 내려받는 중 60%",
    ],
    [
      { phase: "downloading", version: offered, downloadedBytes: 1000, totalBytes: 1000 },
      "v0.7.32 내려받는 중 99%",
    ],
    [{ phase: "installing", version: offered }, "v0.7.32 설치 중…"],
    [{ phase: "restarting", version: offered }, "v0.7.32 설치 완료 · 다시 시작 중…"],
  ])("%j reads %s", (status, label) => {
    expect(updateStatusLabel(status, "0.7.31")).toBe(label);
  });

  it("labels the browser preview with the built-in version", () => {
    expect(browserPreviewLabel("0.7.31")).toBe("v0.7.31 웹 미리보기");
  });
});
