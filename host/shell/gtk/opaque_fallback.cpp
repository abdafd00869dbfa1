/*
 * Switches the view between clear and opaque with two settings that change together: a user style
 * sheet in the content manager and the web view's background colour. The constructor applies the
 * present state once; after that the screen's signal reaches apply() when the state differs from
 * opaque_.
 */
#include "shell/gtk/opaque_fallback.h"

namespace pomizell::shell::gtk {
namespace {

// Above the page's own rules (a user sheet's !important wins over an author's rule), with the
// colour the page names for this case; white where it names none.
constexpr const char* kPageBackground =
    ":root { background: var(--opaque-background, #fff) !important; }";

}  // namespace

OpaqueFallback::OpaqueFallback(GtkWidget* window, WebKitWebView* view,
                               WebKitUserContentManager* content)
    : screen_(GObjectPtr<GdkScreen>::ref(gtk_widget_get_screen(window))),
      view_(view),
      content_(GObjectPtr<WebKitUserContentManager>::ref(content)),
      page_background_(
          webkit_user_style_sheet_new(kPageBackground, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                      WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr)) {
  handler_ = g_signal_connect(screen_.get(), "composited-changed",
                              G_CALLBACK(on_composited_changed), this);
  // Applied without the comparison in follow_screen(): opaque_ starts false, so on a composited
  // screen that would see no change and leave the view its default background.
  apply(!gdk_screen_is_composited(screen_.get()));
}

// The signal carries a bare pointer to this object, and the screen can outlive it.
OpaqueFallback::~OpaqueFallback() { g_signal_handler_disconnect(screen_.get(), handler_); }

void OpaqueFallback::on_composited_changed(GdkScreen*, gpointer self) {
  static_cast<OpaqueFallback*>(self)->follow_screen();
}

void OpaqueFallback::follow_screen() {
  const bool opaque = !gdk_screen_is_composited(screen_.get());
  if (opaque != opaque_) apply(opaque);
}

void OpaqueFallback::apply(bool opaque) {
  opaque_ = opaque;
  if (opaque) {
    webkit_user_content_manager_add_style_sheet(content_.get(), page_background_.get());
  } else {
    webkit_user_content_manager_remove_style_sheet(content_.get(), page_background_.get());
  }
  const GdkRGBA background{1, 1, 1, opaque ? 1.0 : 0.0};
  webkit_web_view_set_background_color(view_, &background);
}

}  // namespace pomizell::shell::gtk
