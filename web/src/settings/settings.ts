// The user's preferences as one record, and the rules that make any stored value into a valid one.

export const notificationCategoryKeys = [
  "live",
  "reply",
  "todo",
  "schedule",
  "video",
  "game",
  "pet",
  "hunger",
  "shop",
] as const;

export type NotificationCategory = (typeof notificationCategoryKeys)[number];

export type NotificationCategories = Record<NotificationCategory, boolean>;

export interface QuietHours {
  enabled: boolean;
  start: string;
  end: string;
}

export type UiScale = 0.85 | 1 | 1.15;

export interface Settings {
  autostart: boolean;
  alwaysOnTop: boolean;
  notifications: boolean;
  notificationCategories: NotificationCategories;
  quietHours: QuietHours;
  messageAccessCode: string;
  volume: number;
  opacity: number;
  uiScale: UiScale;
  reducedMotion: boolean;
  anonymousTelemetry: boolean;
}

export const minimumOpacity = 0.35;

function allCategoriesOn(): NotificationCategories {
  return Object.fromEntries(
    notificationCategoryKeys.map((key) => [key, true]),
  ) as NotificationCategories;
}

export function defaultSettings(): Settings {
  return {
    autostart: false,
    alwaysOnTop: true,
    notifications: true,
    notificationCategories: allCategoriesOn(),
    quietHours: { enabled: false, start: "22:00", end: "08:00" },
    messageAccessCode: "",
    volume: 0.45,
    opacity: 1,
    uiScale: 1,
    reducedMotion: false,
    anonymousTelemetry: true,
  };
}

const clockTimePattern = /^([01]\d|2[0-3]):[0-5]\d$/;
const accessCodeInputPattern = /^[0-9]{0,6}$/;
const completeAccessCodePattern = /^[0-9]{6}$/;

type Fields = Record<string, unknown>;

function asFields(value: unknown): Fields {
  return value !== null && typeof value === "object" ? (value as Fields) : {};
}

function booleanOr(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function clockTimeOr(value: unknown, fallback: string): string {
  return typeof value === "string" && clockTimePattern.test(value) ? value : fallback;
}

/** A number from anything that converts to a finite one, clamped; the fallback otherwise. */
function clampedNumberOr(value: unknown, fallback: number, low: number, high: number): number {
  const converted = Number(value);
  if (!Number.isFinite(converted)) return fallback;
  return Math.min(high, Math.max(low, converted));
}

function uiScaleOf(value: unknown): UiScale {
  return value === 0.85 || value === 1.15 ? value : 1;
}

/** A code of up to six digits (one still being typed included), else the empty text. */
export function normalizeAccessCode(value: unknown): string {
  return typeof value === "string" && accessCodeInputPattern.test(value) ? value : "";
}

/** Features that use the access code run only with exactly six digits. */
export function isCompleteAccessCode(code: string): boolean {
  return completeAccessCodePattern.test(code);
}

function categoriesOf(value: unknown): NotificationCategories {
  const stored = asFields(value);
  const categories = allCategoriesOn();
  for (const key of notificationCategoryKeys) categories[key] = booleanOr(stored[key], true);
  return categories;
}

function quietHoursOf(value: unknown): QuietHours {
  const stored = asFields(value);
  return {
    enabled: booleanOr(stored.enabled, false),
    start: clockTimeOr(stored.start, "22:00"),
    end: clockTimeOr(stored.end, "08:00"),
  };
}

/** Any value made into a complete, valid record, field by field. */
export function normalizeSettings(value: unknown): Settings {
  const stored = asFields(value);
  const defaults = defaultSettings();
  return {
    autostart: booleanOr(stored.autostart, defaults.autostart),
    alwaysOnTop: booleanOr(stored.alwaysOnTop, defaults.alwaysOnTop),
    notifications: booleanOr(stored.notifications, defaults.notifications),
    notificationCategories: categoriesOf(stored.notificationCategories),
    quietHours: quietHoursOf(stored.quietHours),
    messageAccessCode: normalizeAccessCode(stored.messageAccessCode),
    volume: clampedNumberOr(stored.volume, defaults.volume, 0, 1),
    opacity: clampedNumberOr(stored.opacity, defaults.opacity, minimumOpacity, 1),
    uiScale: uiScaleOf(stored.uiScale),
    reducedMotion: booleanOr(stored.reducedMotion, defaults.reducedMotion),
    anonymousTelemetry: booleanOr(stored.anonymousTelemetry, defaults.anonymousTelemetry),
  };
}

/** The old record with the given keys replaced; nested objects are replaced whole. */
export function withSettings(settings: Settings, patch: Partial<Settings>): Settings {
  const given = Object.entries(patch).filter(([, value]) => value !== undefined);
  return { ...settings, ...(Object.fromEntries(given) as Partial<Settings>) };
}
