import { runUpdateFlow, type Updater } from "./runUpdateFlow";
import { browserPreviewLabel, updateRetryLabel, updateStatusLabel } from "./updateStatus";

export const firstUpdateDelayMs = 4_000;
export const updateIntervalMs = 21_600_000;
export const updateRetryDelayMs = 900_000;

export interface UpdateScheduleOptions {
  hasHost: () => boolean;
  appVersion: string;
  runningVersion: () => Promise<string>;
  updater: Updater;
  onLabel: (label: string) => void;
}

/** Starts the update timer chain; the answer stops it, after which no status changes the label. */
export function startUpdateSchedule(options: UpdateScheduleOptions): () => void {
  let stopped = false;
  let running = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const setLabel = (label: string) => {
    if (!stopped) options.onLabel(label);
  };
  const schedule = (delay: number) => {
    if (!stopped) timer = setTimeout(() => void run(), delay);
  };

  async function run(): Promise<void> {
    if (!options.hasHost()) {
      setLabel(browserPreviewLabel(options.appVersion));
      return;
    }
    if (running) return;
    running = true;
    let next = updateIntervalMs;
    try {
      const version = await options.runningVersion();
      await runUpdateFlow(options.updater, (status) =>
        setLabel(updateStatusLabel(status, version)),
      );
    } catch {
      setLabel(updateRetryLabel);
      next = updateRetryDelayMs;
    }
    running = false;
    schedule(next);
  }

  schedule(firstUpdateDelayMs);
  return () => {
    stopped = true;
    if (timer !== undefined) clearTimeout(timer);
  };
}
