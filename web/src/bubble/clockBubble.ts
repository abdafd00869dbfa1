import type { BubbleMessage } from "./bubbleMessage";

const weekdayLetters = ["일", "월", "화", "수", "목", "금", "토"] as const;

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** The clock message: local "MM.DD(요일) HH:mm" of `now`. */
export function clockBubble(now: number = Date.now()): BubbleMessage {
  const date = new Date(now);
  const day = `${twoDigits(date.getMonth() + 1)}.${twoDigits(date.getDate())}`;
  const weekday = weekdayLetters[date.getDay()] ?? "";
  const time = `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
  return { id: "clock", tone: "purple", text: `${day}(${weekday}) ${time}` };
}
