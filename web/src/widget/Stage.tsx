import type { ReactNode } from "react";
import type { OpenPanel, PanelName } from "./panels";
import { PixelIcon } from "../bubble/PixelIcon";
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
      {hasUnreadReply && (
        <button
          type="button"
          className="message-alert"
          aria-label="포미의 답장 보기"
          title="문자 답장 보기"
          onClick={onReply}
        >
          <PixelIcon name="message" />
        </button>
      )}
      <span className="float-spark spark-one" aria-hidden="true">
        ✦
      </span>
      <span className="float-spark spark-two" aria-hidden="true">
        ·
      </span>
      {avatar}
    </div>
  );
}
