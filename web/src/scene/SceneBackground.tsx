import { useState } from "react";
import { checkedServerUrl } from "../config/serverOrigin";
import { backgroundSparkle, subwayWindowRush } from "../motion/motions";
import type { SteppedMotion } from "../motion/steppedMotion";
import { useSteppedMotion } from "../motion/useSteppedMotion";
import { backgroundImageFor, type BackgroundCatalogue } from "./backgroundCatalogue";
import "./sceneBackground.css";

// SceneBackground — props: `backgroundId` (the chosen scene), `catalog` (the background
// catalogue in use) and `serverNow` (the widget's server time estimate, ms). Draws the scene's
// image for the local hour of `serverNow`; decorative, hidden from assistive technology. An image
// that fails is hidden, so that the gradient shows rather than the engine's broken-image mark.

const sceneMotions: Readonly<Record<string, SteppedMotion>> = {
  matsuri: backgroundSparkle,
  "amusement-park": backgroundSparkle,
  airport: backgroundSparkle,
  subway: subwayWindowRush,
};

export function SceneBackground({
  backgroundId,
  catalog,
  serverNow,
}: {
  backgroundId: string;
  catalog: BackgroundCatalogue;
  serverNow: number;
}) {
  // An address that does not parse draws no image: the gradient shows, as for a failed one.
  const source = checkedServerUrl(backgroundImageFor(backgroundId, serverNow, catalog));
  const [failedSource, setFailedSource] = useState<string | null>(null);
  const moving = useSteppedMotion(
    Object.hasOwn(sceneMotions, backgroundId) ? (sceneMotions[backgroundId] ?? null) : null,
  );
  return (
    <div
      ref={moving}
      className="scene-background"
      data-background={backgroundId}
      aria-hidden="true"
    >
      {source !== undefined && (
        <img
          src={source}
          alt=""
          draggable={false}
          data-failed={failedSource === source ? "true" : undefined}
          onError={() => setFailedSource(source)}
        />
      )}
    </div>
  );
}
