#include "layout/window_layout_capture.h"

namespace pomizell::layout {

namespace {

Status save_layout_read_from(shell::App& app, shell::Window& window, bool open,
                             std::optional<bool> always_on_top) {
  Result<shell::PhysicalPosition> position = window.outer_position();
  if (!position) return fail(kPositionUnreadableText);
  Result<shell::PhysicalSize> size = window.inner_size();
  if (!size) return fail(kSizeUnreadableText);
  return save_window_layout(app, window.label(), position->x, position->y, size->width,
                            size->height, open, always_on_top);
}

}  // namespace

Status save_layout_from_window(shell::App& app, shell::Window& window, bool open) {
  return save_layout_read_from(app, window, open, std::nullopt);
}

Status save_layout_from_webview_window(shell::App& app, shell::Window& window, bool open,
                                       std::optional<bool> always_on_top) {
  return save_layout_read_from(app, window, open, always_on_top);
}

void apply_window_layout(shell::Window& window, const WindowLayout& layout) {
  (void)window.set_inner_size({layout.width, layout.height});
  (void)window.set_outer_position({layout.x, layout.y});
  (void)window.set_always_on_top(layout.always_on_top);
  Result<std::optional<shell::Monitor>> monitor = window.current_monitor();
  if (!monitor || !monitor->has_value()) (void)window.center();
}

}  // namespace pomizell::layout
