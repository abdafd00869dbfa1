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

/**
 * The main widget: the mascot on its stage, the bubble, the panels and the dock. Each visible part
 * sits in a boundary of its own, so a fault in one leaves the others drawn; the part is tried
 * again when its data changes.
 */
export function DesktopWidget() {
  const widget = useDesktopWidget();
  const { settings, mascot, age } = widget;
  const bubbleKey = JSON.stringify(widget.bubble);
  return (
    <ReducedMotion.Provider value={settings.reducedMotion}>
      <main
        className="desktop-widget"
        data-background={mascot.backgroundId}
        data-reduced-motion={settings.reducedMotion}
        data-ui-scale={String(settings.uiScale)}
        data-page-visible={widget.pageVisible}
      >
        <ErrorBoundary part="title bar" resetKeys={[settings]}>
          <TitleBar
            settings={settings}
            onOpacity={(opacity) => widget.updateSettings({ opacity })}
            onAlwaysOnTop={(enabled) => void widget.setAlwaysOnTop(enabled)}
            onHide={widget.hideWindow}
          />
        </ErrorBoundary>
        <div className="bubble-space">
          <ErrorBoundary part="bubble" resetKeys={[bubbleKey]}>
            <SpeechBubble message={widget.bubble} onActivate={widget.activateBubble} />
          </ErrorBoundary>
        </div>
        <ErrorBoundary
          part="stage"
          resetKeys={[widget.unread, widget.hasUnreadReply, widget.openPanel]}
        >
          <Stage
            scene={
              <ErrorBoundary
                part="scene"
                resetKeys={[mascot.backgroundCatalogue, mascot.backgroundId]}
              >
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
                <ErrorBoundary
                  part="avatar"
                  resetKeys={[
                    mascot.catalogue,
                    mascot.equipment,
                    age,
                    widget.expression,
                    widget.overlay,
                  ]}
                >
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
        <ErrorBoundary part="dock" resetKeys={[widget.openPanel]}>
          <Dock open={widget.openPanel} onLaunch={widget.launchGame} onToggle={widget.toggle} />
        </ErrorBoundary>
        <ErrorBoundary part="resize grip" resetKeys={[settings.uiScale, widget.openPanel]}>
          <ResizeGrip onStart={widget.startResize} />
        </ErrorBoundary>
      </main>
    </ReducedMotion.Provider>
  );
}
