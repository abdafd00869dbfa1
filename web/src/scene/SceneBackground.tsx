import { resolveServerUrl } from "../server/origin";
import { backgroundImageFor, type BackgroundCatalogue } from "./backgroundCatalogue";
import "./sceneBackground.css";

// SceneBackground — props: `backgroundId` (the chosen scene), `catalog` (the background
// catalogue in use) and `serverNow` (the widget's server time estimate, ms). Draws the scene's
// image for the local hour of `serverNow`; decorative, hidden from assistive technology.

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
  return (
    <div className="scene-background" data-background={backgroundId} aria-hidden="true">
      <img src={source} alt="" draggable={false} />
    </div>
  );
}
