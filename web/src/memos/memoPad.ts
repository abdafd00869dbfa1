import { cutText } from "../storage/cutText";
import { memoTextLimit, type Memo, type MemoColor } from "./memoStore";

// The memo pad's rules: previews, search, add and edit.

export const memoColorLabels: readonly [MemoColor, string][] = [
  ["yellow", "레몬"],
  ["pink", "핑크"],
  ["mint", "민트"],
  ["lavender", "라벤더"],
];

export const previewCodePoints = 120;

/** A card's text: whole when short or expanded, else its first 120 code points and "…". */
export function memoPreview(text: string, expanded: boolean): { shown: string; long: boolean } {
  const points = Array.from(text);
  const long = points.length > previewCodePoints;
  if (!long || expanded) return { shown: text, long };
  return { shown: `${points.slice(0, previewCodePoints).join("")}…`, long };
}

/** The memos whose text contains the trimmed query, both lower-cased the Korean way. */
export function searchMemos(list: readonly Memo[], search: string): Memo[] {
  const query = search.trim().toLocaleLowerCase("ko-KR");
  if (query === "") return [...list];
  return list.filter((memo) => memo.text.toLocaleLowerCase("ko-KR").includes(query));
}

/** The memo text as stored from an edit: trimmed and cut to the limit at a character boundary. */
export function memoTextOf(entered: string): string {
  return cutText(entered.trim(), memoTextLimit);
}

export function newMemo(text: string, color: MemoColor, id: string, now: number): Memo {
  return { id, text: memoTextOf(text), color, pinned: true, createdAt: now, updatedAt: now };
}

export function editedMemo(memo: Memo, text: string, color: MemoColor, now: number): Memo {
  return { ...memo, text: memoTextOf(text), color, updatedAt: now };
}

/** Two digits at least: seven memos show as 07. */
export function memoCountLabel(count: number): string {
  return String(count).padStart(2, "0");
}
