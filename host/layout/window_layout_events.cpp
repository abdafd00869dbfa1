/*
 * Routes window events by kind and, for close requests, by window label. Moves and resizes are
 * only counted here, and the saver thread that the count starts queues the save later. Close
 * requests save at once instead, through save_layout_from_window.
 */
#include "layout/window_layout_events.h"

#include <string_view>

#include "layout/window_layout_capture.h"
#include "layout/window_layout_debouncer.h"

namespace pomizell::layout {

namespace {

bool is_sticky_label(std::string_view label) { return label.starts_with(kStickyLabelPrefix); }

void handle_close_request(shell::App& app, shell::Window& window, shell::WindowEvent& event) {
  if (window.label() == kMainWindowLabel) {
    event.prevent_close();
    save_layout_from_window(app, window, /*open=*/true);
    (void)window.hide();
  } else if (is_sticky_label(window.label())) {
    // Cancelled before the save below: a saver still pending would queue its own save with open
    // true, and landing later that would store the closed note as open.
    cancel_pending_layout_save(app, window.label());
    save_layout_from_window(app, window, /*open=*/false);
  }
}

}  // namespace

void handle_window_event(shell::App& app, shell::Window& window, shell::WindowEvent& event) {
  try {
    switch (event.kind()) {
      case shell::WindowEventKind::kMoved:
      case shell::WindowEventKind::kResized:
        count_layout_change(app, window.label());
        break;
      case shell::WindowEventKind::kCloseRequested:
        handle_close_request(app, window, event);
        break;
      case shell::WindowEventKind::kFocused:
        if (window.label() == kMainWindowLabel) app.emit_all(kSyncRequestEvent, nullptr);
        break;
      default:
        break;
    }
  } catch (...) {
    // Nothing reaches the shell's event loop; a guard held here has marked its lock broken.
  }
}

}  // namespace pomizell::layout
