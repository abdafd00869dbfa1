import type { ReactNode } from "react";
import type { OpenPanel, PanelName } from "./panels";
import { PixelIcon } from "../bubble/PixelIcon";
import { floaty, messageHop, messageNeon, secondSparkAhead } from "../motion/motions";
import { useSteppedMotion } from "../motion/useSteppedMotion";
import { alertButtonLabel, unreadBadgeText } from "./unreadBadge";

export interface StageProps {
  scene: ReactNode;
  /** The mascot, or nothing while the catalogue or the age is not known yet. */
  avatar: ReactNode;
  unread: number;
  hasUnreadReply: boolean;
  open: OpenPanel;
  onToggle: (panel: PanelName) => void;
  onReply: () => void;
}

// A floating spark moves inside a fixed box of its own, so that each of its steps repaints that
// box alone rather than the stage around it.
function FloatSpark({ which, glyph, ahead }: { which: string; glyph: string; ahead: number }) {
  const moving = useSteppedMotion(floaty, ahead);
  return (
    <span className={`spark-box ${which}`} aria-hidden="true">
      <span ref={moving} className="float-spark">
        {glyph}
      </span>
    </span>
  );
}

const replyMotions = [messageHop, messageNeon];

function ReplyButton({ onReply }: { onReply: () => void }) {
  const moving = useSteppedMotion(replyMotions);
  return (
    <button
      ref={moving}
      type="button"
      className="message-alert"
      aria-label="포미의 답장 보기"
      title="문자 답장 보기"
      onClick={onReply}
    >
      <PixelIcon name="message" />
    </button>
  );
}

export function Stage({
  scene,
  avatar,
  unread,
  hasUnreadReply,
  open,
  onToggle,
  onReply,
}: StageProps) {
  const badge = unreadBadgeText(unread);
  return (
    <div className="character-stage">
      {scene}
      <button
        type="button"
        className="floating-alerts"
        data-active={open === "alerts"}
        title="알림 보관함"
        aria-label={alertButtonLabel(unread)}
        onClick={() => onToggle("alerts")}
      >
        <PixelIcon name="alert" />
        {badge !== null && <b aria-hidden="true" data-count={badge} />}
      </button>
      <button
        type="button"
        className="floating-music"
        data-active={open === "playlist"}
        title="BGM 플레이리스트"
        aria-label="BGM 플레이리스트"
        onClick={() => onToggle("playlist")}
      >
        <PixelIcon name="music" />
      </button>
      {hasUnreadReply && <ReplyButton onReply={onReply} />}
      <FloatSpark which="spark-one" glyph="✦" ahead={0} />
      <FloatSpark which="spark-two" glyph="·" ahead={secondSparkAhead} />
      {avatar}
    </div>
  );
}
