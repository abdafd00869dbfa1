import type { NotificationCategory, QuietHours, Settings } from "./settings";

function clockPiece(piece: string | undefined): number {
  return piece === undefined || piece.trim() === "" ? Number.NaN : Number(piece);
}

/** Minutes since midnight of an "HH:MM" text; NaN for an empty text, which compares false. */
export function clockTextToMinutes(text: string): number {
  const [hours, minutes] = text.split(":");
  return clockPiece(hours) * 60 + clockPiece(minutes);
}

export function isQuietTime(quietHours: QuietHours, now: Date | number = Date.now()): boolean {
  if (!quietHours.enabled) return false;
  const moment = new Date(now);
  const time = moment.getHours() * 60 + moment.getMinutes();
  const start = clockTextToMinutes(quietHours.start);
  const end = clockTextToMinutes(quietHours.end);
  if (start === end) return true;
  if (start < end) return start <= time && time < end;
  return time >= start || time < end;
}

/** The gate: notifications on, the category on, and not inside the quiet hours. */
export function notificationAllowed(
  settings: Pick<Settings, "notifications" | "notificationCategories" | "quietHours">,
  category: NotificationCategory,
  now: Date | number = Date.now(),
): boolean {
  return (
    settings.notifications &&
    settings.notificationCategories[category] &&
    !isQuietTime(settings.quietHours, now)
  );
}
