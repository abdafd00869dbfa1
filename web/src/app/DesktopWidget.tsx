import { Avatar } from "../avatar/Avatar";
import { SpeechBubble } from "../bubble/SpeechBubble";
import { ReducedMotion } from "../motion/useSteppedMotion";
import { SceneBackground } from "../scene/SceneBackground";
import "../widget/DesktopWidget.css";
import { Dock } from "../widget/Dock";
import { ErrorBoundary } from "../widget/ErrorBoundary";
import { PanelSlot } from "../widget/PanelSlot";
import { ResizeGrip } from "../widget/ResizeGrip";
import { Stage } from "../widget/Stage";
import { TitleBar } from "../widget/TitleBar";
import { useDesktopWidget } from "../widget/useDesktopWidget";

/** The main widget: the mascot on its stage, the bubble, the panels and the dock. */
export function DesktopWidget() {
  const widget = useDesktopWidget();
  const { settings, mascot, age } = widget;
  return (
    <ReducedMotion.Provider value={settings.reducedMotion}>
      <main
        className="desktop-widget"
        data-background={mascot.backgroundId}
        data-reduced-motion={settings.reducedMotion}
        data-ui-scale={String(settings.uiScale)}
        data-page-visible={widget.pageVisible}
      >
        <TitleBar
          settings={settings}
          onOpacity={(opacity) => widget.updateSettings({ opacity })}
          onAlwaysOnTop={(enabled) => void widget.setAlwaysOnTop(enabled)}
          onHide={widget.hideWindow}
        />
        <div className="bubble-space">
          <SpeechBubble message={widget.bubble} onActivate={widget.activateBubble} />
        </div>
        <ErrorBoundary part="stage">
          <Stage
            scene={
              <ErrorBoundary part="scene" resetKey={mascot.backgroundCatalogue}>
                <SceneBackground
                  backgroundId={mascot.backgroundId}
                  catalog={mascot.backgroundCatalogue}
                  serverNow={widget.serverNow}
                />
              </ErrorBoundary>
            }
            avatar={
              mascot.catalogueReady &&
              age !== null && (
                <ErrorBoundary part="avatar" resetKey={mascot.catalogue}>
                  <Avatar
                    equipped={mascot.equipment}
                    assets={mascot.catalogue.assets}
                    palettes={mascot.catalogue.palettes}
                    age14Assets={mascot.catalogue.age14Assets}
                    age={age}
                    expression={widget.expression}
                    expressionOverlay={widget.overlay ?? undefined}
                    onClick={widget.tapAvatar}
                  />
                </ErrorBoundary>
              )
            }
            unread={widget.unread}
            hasUnreadReply={widget.hasUnreadReply}
            open={widget.openPanel}
            onToggle={widget.toggle}
            onReply={widget.openReplyFromButton}
          />
        </ErrorBoundary>
        <PanelSlot open={widget.openPanel} panels={widget.panels} onClose={widget.closePanel} />
        <Dock open={widget.openPanel} onLaunch={widget.launchGame} onToggle={widget.toggle} />
        <ResizeGrip onStart={widget.startResize} />
      </main>
    </ReducedMotion.Provider>
  );
}
