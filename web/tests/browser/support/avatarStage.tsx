// A bare stage for the browser tests: the bubble over the scene and the mascot, drawn from the
// state a test hands to window.__stage.show.
import { createRoot } from "react-dom/client";
import type { BubbleMessage } from "../../../src/bubble/bubbleMessage";
import { Avatar, type AvatarProps } from "../../../src/avatar/Avatar";
import { clockBubble } from "../../../src/bubble/clockBubble";
import { SpeechBubble } from "../../../src/bubble/SpeechBubble";
import { fallbackBackgroundCatalogue } from "../../../src/scene/backgroundCatalogue";
import { SceneBackground } from "../../../src/scene/SceneBackground";
import "../../../src/styles.css";

export interface StageState {
  avatar?: AvatarProps;
  backgroundId?: string;
  /** The bubble; the clock of the page's own time when absent. */
  message?: BubbleMessage;
}

// The dev server does not put the fonts at the root as the build does; take them from the package.
const fonts = ["Galmuri11", "Galmuri14"]
  .map(
    (font) =>
      `@font-face { font-family: "${font}"; src: url("/node_modules/galmuri/dist/${font}.ttf"); }`,
  )
  .join("\n");

const style = `
  ${fonts}
  body { margin: 0; background: #ffffff; }
  #stage { display: grid; grid-template-rows: auto 1fr; gap: 6px; width: 100vw; height: 100vh;
    padding: 12px 13px 0; box-sizing: border-box; }
  .bubble-space { position: relative; z-index: 30; padding: 18px 14px 0; }
  .character-stage { position: relative; z-index: 10; display: grid; place-items: center; overflow: hidden;
    margin-top: -16px; border: 3px solid #73548c; }
`;
document.head.insertAdjacentHTML("beforeend", `<style>${style}</style>`);

const root = createRoot(document.getElementById("stage")!);

function Stage({ avatar, backgroundId = "room", message }: StageState) {
  return (
    <>
      <div className="bubble-space">
        <SpeechBubble message={message ?? clockBubble(Date.now())} onActivate={() => undefined} />
      </div>
      <section className="character-stage">
        <SceneBackground
          backgroundId={backgroundId}
          catalog={fallbackBackgroundCatalogue}
          serverNow={Date.now()}
        />
        {avatar && <Avatar {...avatar} />}
      </section>
    </>
  );
}

Object.assign(window, {
  __stage: { show: (state: StageState) => root.render(<Stage {...state} />) },
});
