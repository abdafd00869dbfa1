// The web view of a transparent window: clear where its page draws nothing, as long as a
// compositing manager runs. Without one the X server would show the clear pixels as black, so
// then the view is drawn opaque and the page paints its own background (its
// `--opaque-background`) behind everything. Follows a compositing manager that starts or stops.
// UI thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/webkit_ptr.h"

namespace pomizell::shell::gtk {

class OpaqueFallback {
 public:
  // `window` shows `view`, whose pages get their style sheets from `content`.
  OpaqueFallback(GtkWidget* window, WebKitWebView* view, WebKitUserContentManager* content);
  ~OpaqueFallback();
  OpaqueFallback(const OpaqueFallback&) = delete;
  OpaqueFallback& operator=(const OpaqueFallback&) = delete;

 private:
  static void on_composited_changed(GdkScreen*, gpointer self);
  void follow_screen();
  void apply(bool opaque);

  GObjectPtr<GdkScreen> screen_;
  WebKitWebView* view_;
  GObjectPtr<WebKitUserContentManager> content_;
  UserStyleSheetPtr page_background_;
  gulong handler_ = 0;
  bool opaque_ = false;
};

}  // namespace pomizell::shell::gtk
