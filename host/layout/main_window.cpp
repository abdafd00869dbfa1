#include "layout/main_window.h"

#include "layout/window_layout_capture.h"
#include "layout/window_layout_events.h"

namespace pomizell::layout {

void show_main_window(shell::App& app) {
  try {
    shell::WindowPtr main = app.window(kMainWindowLabel);
    if (!main) return;
    (void)main->unminimize();
    (void)main->show();
    (void)main->set_focus();
    queue_layout_from_webview_window(app, *main, /*open=*/true, std::nullopt);
  } catch (...) {
    // The callers (tray, notification thread) have no one to tell.
  }
}

}  // namespace pomizell::layout
