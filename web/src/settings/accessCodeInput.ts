/**
 * The code kept from what was typed or pasted into the code field: the digits of the whole
 * entered text, then the first six of them ("12-34-56" keeps all six digits).
 */
export function accessCodeFromInput(entered: string): string {
  return entered.replace(/[^0-9]/g, "").slice(0, 6);
}

/** The last sync time as a time of day; a value the formatter cannot take reads as none. */
export function lastSyncLabel(lastSyncAt: number | null | undefined): string {
  if (typeof lastSyncAt !== "number" || !Number.isFinite(lastSyncAt)) return "아직 동기화 전";
  const moment = new Date(lastSyncAt);
  if (Number.isNaN(moment.getTime())) return "아직 동기화 전";
  return moment.toLocaleTimeString("ko-KR", { hour: "2-digit", minute: "2-digit" });
}
