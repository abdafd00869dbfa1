#include "commands/window_commands.h"

#include "layout/window_layout_capture.h"

namespace pomizell::commands {

Status show_current_window_when_ready(shell::Window& window) {
  if (!window.show()) return fail("창을 표시하지 못했어요.");
  (void)window.set_focus();
  return {};
}

Status close_current_window(shell::App& app, shell::Window& window) {
  (void)layout::save_layout_from_webview_window(app, window, false, std::nullopt);
  if (!window.close()) return fail("포스트잇을 닫지 못했어요.");
  return {};
}

}  // namespace pomizell::commands

namespace pomizell::commands {

Status set_current_window_always_on_top(shell::App& app, shell::Window& window, bool enabled) {
  if (!window.set_always_on_top(enabled)) return fail(kAlwaysOnTopFailedText);
  return layout::save_layout_from_webview_window(app, window, true, enabled);
}

}  // namespace pomizell::commands
