import { checkForUpdate, downloadAndInstallUpdate, restartProcess } from "../host/bridge";
import type { OfferedUpdate, Updater } from "./runUpdateFlow";

const checkAnswerText = "업데이트 확인 답이 올바르지 않아요.";

/** The shell's update and process-restart facilities as the update flow uses them. */
export const hostUpdater: Updater = {
  async check(): Promise<OfferedUpdate | null> {
    const update = await checkForUpdate();
    if (update === null) return null;
    if (typeof update.version !== "string" || typeof update.rid !== "number") {
      throw new Error(checkAnswerText);
    }
    return {
      version: update.version,
      downloadAndInstall: (onProgress) => downloadAndInstallUpdate(update, onProgress),
    };
  },
  relaunch: restartProcess,
};
