import type { BubbleMessage } from "../../alerts/alertBubble";

const weekdays = ["일", "월", "화", "수", "목", "금", "토"];
const two = (n: number) => String(n).padStart(2, "0");

export function clockBubble(now: number = Date.now()): BubbleMessage {
  const d = new Date(now);
  const text = `${two(d.getMonth() + 1)}.${two(d.getDate())}(${weekdays[d.getDay()]}) ${two(d.getHours())}:${two(d.getMinutes())}`;
  return { id: "clock", tone: "purple", text };
}

export function momentSpeechLines(): string[] {
  return [];
}
