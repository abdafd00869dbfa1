export function SceneBackground({ backgroundId }: { backgroundId: string }) {
  return <div className="scene-background" data-background={backgroundId} aria-hidden="true" />;
}
