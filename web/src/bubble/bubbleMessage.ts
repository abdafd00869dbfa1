export type BubbleTone = "pink" | "purple" | "yellow" | "mint";
export type BubbleVariant = "live" | "service" | "todo" | "schedule";

/** What the speech bubble shows. */
export interface BubbleMessage {
  id: string;
  text: string;
  tone: BubbleTone;
  variant?: BubbleVariant;
  sticky?: boolean;
  url?: string;
  action?: { type: string; [key: string]: unknown };
  cta?: string;
  emphasis?: string;
  leadingEmphasis?: string;
}
