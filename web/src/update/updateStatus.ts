// The update flow's progress record and the one-line label the settings panel shows for it.

export type UpdatePhase =
  "checking" | "up-to-date" | "available" | "downloading" | "installing" | "restarting";

export type UpdateStatus =
  | { phase: "checking" }
  | { phase: "up-to-date" }
  | { phase: "available" | "installing" | "restarting"; version: string }
  | { phase: "downloading"; version: string; downloadedBytes: number; totalBytes: number | null };

export const initialUpdateLabel = "업데이트 확인 중…";
export const updateRetryLabel = "자동 업데이트 재시도 예정";

export function browserPreviewLabel(appVersion: string): string {
  return `v${appVersion} 웹 미리보기`;
}

export function updateStatusLabel(status: UpdateStatus, runningVersion: string): string {
  switch (status.phase) {
    case "checking":
      return "자동 업데이트 확인 중…";
    case "up-to-date":
      return `v${runningVersion} 최신 버전`;
    case "available":
      return `v${status.version} 자동 업데이트 준비 중…`;
    case "downloading": {
      if (status.totalBytes === null || status.totalBytes === 0) {
        return `v${status.version} 내려받는 중…`;
      }
      const percent = Math.min(99, Math.floor((status.downloadedBytes / status.totalBytes) * 100));
      return `v${status.version} 내려받는 중 ${percent}%`;
    }
    case "installing":
      return `v${status.version} 설치 중…`;
    case "restarting":
      return `v${status.version} 설치 완료 · 다시 시작 중…`;
  }
}
