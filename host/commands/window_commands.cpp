/*
 * Acts on the calling window and turns a failed window call into a text for the page. Closing and
 * pinning also queue a layout save, but only pinning reports its result.
 */
#include "commands/window_commands.h"

#include <utility>

#include "layout/window_layout_capture.h"

namespace pomizell::commands {

Status show_current_window_when_ready(shell::Window& window) {
  if (!window.show()) return fail("창을 표시하지 못했어요.");
  (void)window.set_focus();
  return {};
}

Status close_current_window(shell::App& app, shell::Window& window) {
  // Queued before the close, while the window's place can still be read.
  layout::queue_layout_from_webview_window(app, window, false, std::nullopt);
  if (!window.close()) return fail("포스트잇을 닫지 못했어요.");
  return {};
}

}  // namespace pomizell::commands

namespace pomizell::commands {

void set_current_window_always_on_top(shell::App& app, shell::Window& window, bool enabled,
                                      std::function<void(const Status&)> done) {
  if (!window.set_always_on_top(enabled)) return done(fail(kAlwaysOnTopFailedText));
  layout::queue_layout_from_webview_window(app, window, true, enabled, std::move(done));
}

}  // namespace pomizell::commands
