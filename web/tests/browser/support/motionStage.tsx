// The widget's moving parts for the browser tests: the bubble row and the stage with its scene,
// sparks, reply button and mascot, in the widget's own layout, drawn from the state a test hands
// to window.__motion.show. The page timer runs on a clock the test sets (window.__motion.at).
import { createRoot } from "react-dom/client";
import type { BubbleMessage } from "../../../src/bubble/bubbleMessage";
import { Avatar, type AvatarProps } from "../../../src/avatar/Avatar";
import { SpeechBubble } from "../../../src/bubble/SpeechBubble";
import { motionTimer, type MotionClock } from "../../../src/motion/steppedMotion";
import { fallbackBackgroundCatalogue } from "../../../src/scene/backgroundCatalogue";
import { SceneBackground } from "../../../src/scene/SceneBackground";
import "../../../src/styles.css";
import "../../../src/widget/DesktopWidget.css";
import { Stage } from "../../../src/widget/Stage";

export interface MotionState {
  avatar?: AvatarProps;
  backgroundId: string;
  message: BubbleMessage;
  reply: boolean;
}

// The dev server does not put the fonts at the root as the build does; take them from the package.
const fonts = ["Galmuri9", "Galmuri11", "Galmuri14"]
  .map(
    (font) =>
      `@font-face { font-family: "${font}"; src: url("/node_modules/galmuri/dist/${font}.ttf"); }`,
  )
  .join("\n");
document.head.insertAdjacentHTML(
  "beforeend",
  `<style>${fonts} html, body, #root { width: 100%; height: 100%; margin: 0; }</style>`,
);

// A clock that stands still until the test moves it; the timer's waits are never run by time.
const frozen = { now: 0 };
const clock: MotionClock = {
  now: () => frozen.now,
  setTimer: () => null,
  clearTimer: () => undefined,
};
motionTimer.useClock(clock);

const root = createRoot(document.getElementById("root")!);

function Widget({ avatar, backgroundId, message, reply }: MotionState) {
  return (
    <main className="desktop-widget" data-reduced-motion="false" data-ui-scale="1">
      <div />
      <div className="bubble-space">
        <SpeechBubble message={message} onActivate={() => undefined} />
      </div>
      <Stage
        scene={
          <SceneBackground
            backgroundId={backgroundId}
            catalog={fallbackBackgroundCatalogue}
            serverNow={new Date(2026, 0, 1, 12).getTime()}
          />
        }
        avatar={avatar && <Avatar {...avatar} />}
        unread={0}
        hasUnreadReply={reply}
        open={null}
        onToggle={() => undefined}
        onReply={() => undefined}
      />
    </main>
  );
}

Object.assign(window, {
  __motion: {
    show: (state: MotionState) => root.render(<Widget {...state} />),
    /** Shows every motion where it is `time` ms after the clock's start. */
    at: (time: number) => {
      frozen.now = time;
      motionTimer.tick();
    },
    /** Stops the timer's motions (true: every element back to its stylesheet) or restarts them. */
    hold: (held: boolean) => motionTimer.setReduced(held),
    running: () => motionTimer.running,
  },
});
