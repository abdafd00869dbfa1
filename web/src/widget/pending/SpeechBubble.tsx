import type { BubbleMessage } from "../../alerts/alertBubble";

export function SpeechBubble({
  message,
  onActivate,
}: {
  message: BubbleMessage;
  onActivate: (message: BubbleMessage) => void;
}) {
  const kind = message.id === "clock" ? "clock" : "message";
  if (message.url || message.action) {
    return (
      <button
        type="button"
        className="speech-bubble"
        data-kind={kind}
        onClick={() => onActivate(message)}
      >
        {message.text}
        <small>{message.cta ?? "눌러서 보기 →"}</small>
      </button>
    );
  }
  return (
    <div className="speech-bubble" data-kind={kind} role="status" aria-live="polite">
      {message.text}
    </div>
  );
}
