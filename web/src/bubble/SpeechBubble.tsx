import { alertBorderGlow, liveBorderGlow, livePulse, twinkle } from "../motion/motions";
import { useSteppedMotion } from "../motion/useSteppedMotion";
import type { BubbleMessage } from "./bubbleMessage";
import "./speechBubble.css";

// SpeechBubble — props: `message` (the BubbleMessage to draw) and `onActivate` (called with the
// message when a bubble with a `url` or an `action` is pressed). Holds no state of its own.
//
// A bubble that cannot be pressed is a status region. The clock keeps that role but is not
// announced: it changes every minute, and a live region would read it out for ever.

const serviceVariants = new Set(["live", "service", "schedule", "todo"]);

export function bubbleKind(message: BubbleMessage): "clock" | "message" {
  return message.id === "clock" ? "clock" : "message";
}

export function isServiceBubble(message: BubbleMessage): boolean {
  return message.variant !== undefined && serviceVariants.has(message.variant);
}

export function isClickableBubble(message: BubbleMessage): boolean {
  return message.url !== undefined || message.action !== undefined;
}

export function callToActionOf(message: BubbleMessage): string {
  if (message.cta !== undefined) return message.cta;
  return message.action !== undefined ? "눌러서 완료 →" : "눌러서 보기 →";
}

function hasText(value: string | undefined): value is string {
  return typeof value === "string" && value !== "";
}

function ClockText({ text }: { text: string }) {
  const blank = text.indexOf(" ");
  const date = blank < 0 ? text : text.slice(0, blank);
  const time = blank < 0 ? "" : text.slice(blank + 1);
  return (
    <span className="clock-text">
      <span className="clock-date">{date}</span>
      <strong className="clock-time">{time}</strong>
    </span>
  );
}

function glowOf(message: BubbleMessage) {
  if (!isServiceBubble(message)) return null;
  return message.variant === "live" ? liveBorderGlow : alertBorderGlow;
}

function LiveDot() {
  return <i ref={useSteppedMotion(livePulse)} />;
}

function BubbleSpark() {
  return (
    <span ref={useSteppedMotion(twinkle)} className="bubble-spark">
      ✦
    </span>
  );
}

function BubbleBody({ message }: { message: BubbleMessage }) {
  if (message.variant === "live") {
    return (
      <span className="live-on">
        <LiveDot />
        <strong>{"L I V E\u00a0\u00a0O N"}</strong>
      </span>
    );
  }
  if (bubbleKind(message) === "clock") return <ClockText text={message.text} />;
  return (
    <>
      <BubbleSpark />
      <span className="bubble-copy">
        {hasText(message.leadingEmphasis) && (
          <>
            <strong className="bubble-leading-emphasis">{message.leadingEmphasis}</strong>{" "}
          </>
        )}
        {message.text}
        {hasText(message.emphasis) && (
          <>
            <br />
            <strong className="bubble-emphasis">{message.emphasis}</strong>
          </>
        )}
      </span>
    </>
  );
}

export function SpeechBubble({
  message,
  onActivate,
}: {
  message: BubbleMessage;
  onActivate: (message: BubbleMessage) => void;
}) {
  const kind = bubbleKind(message);
  const glowing = useSteppedMotion(glowOf(message));
  const attributes = {
    className: "speech-bubble",
    "data-kind": kind,
    "data-service": String(isServiceBubble(message)),
    "data-tone": message.tone,
    "data-variant": message.variant,
  };
  if (isClickableBubble(message)) {
    return (
      <button ref={glowing} type="button" {...attributes} onClick={() => onActivate(message)}>
        <BubbleBody message={message} />
        <small>{callToActionOf(message)}</small>
      </button>
    );
  }
  return (
    <div
      ref={glowing}
      {...attributes}
      role="status"
      aria-live={kind === "clock" ? "off" : "polite"}
    >
      <BubbleBody message={message} />
    </div>
  );
}
