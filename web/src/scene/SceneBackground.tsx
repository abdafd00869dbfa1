import { useState } from "react";
import { resolveServerUrl } from "../config/serverOrigin";
import { backgroundImageFor, type BackgroundCatalogue } from "./backgroundCatalogue";
import "./sceneBackground.css";

// SceneBackground — props: `backgroundId` (the chosen scene), `catalog` (the background
// catalogue in use) and `serverNow` (the widget's server time estimate, ms). Draws the scene's
// image for the local hour of `serverNow`; decorative, hidden from assistive technology. An image
// that fails is hidden, so that the gradient shows rather than the engine's broken-image mark.

export function SceneBackground({
  backgroundId,
  catalog,
  serverNow,
}: {
  backgroundId: string;
  catalog: BackgroundCatalogue;
  serverNow: number;
}) {
  const source = resolveServerUrl(backgroundImageFor(backgroundId, serverNow, catalog));
  const [failedSource, setFailedSource] = useState<string | null>(null);
  return (
    <div className="scene-background" data-background={backgroundId} aria-hidden="true">
      <img
        src={source}
        alt=""
        draggable={false}
        data-failed={failedSource === source ? "true" : undefined}
        onError={() => setFailedSource(source)}
      />
    </div>
  );
}
