/*
 * Reads a window's outer position and inner size into a LayoutSave for the writer's queue, and
 * puts a stored layout back onto a window. The saving functions share one path and differ in the
 * always-on-top flag and in whether the caller waits. A window that cannot be read queues nothing,
 * so no half-read place reaches the file. Applying a layout asks for the current monitor only
 * after size and position are set, because the answer depends on them.
 */
#include "layout/window_layout_capture.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <utility>

namespace pomizell::layout {

namespace {

Result<LayoutSave> read_layout_save(shell::Window& window, bool open,
                                    std::optional<bool> always_on_top) {
  Result<shell::PhysicalPosition> position = window.outer_position();
  if (!position) return fail(kPositionUnreadableText);
  Result<shell::PhysicalSize> size = window.inner_size();
  if (!size) return fail(kSizeUnreadableText);
  return LayoutSave{window.label(), position->x, position->y,  size->width,
                    size->height,   open,        always_on_top};
}

void queue_layout_read_from(shell::App& app, shell::Window& window, bool open,
                            std::optional<bool> always_on_top, LayoutWriteQueue::Done done) {
  Result<LayoutSave> save = read_layout_save(window, open, always_on_top);
  if (!save) {
    // Calling an empty done would throw, so without one the error goes unreported.
    if (done) done(save.failure());
    return;
  }
  queue_window_layout_save(app, std::move(*save), std::move(done));
}

}  // namespace

void save_layout_from_window(shell::App& app, shell::Window& window, bool open,
                             LayoutWriteQueue::Done done) {
  queue_layout_read_from(app, window, open, std::nullopt, std::move(done));
}

void queue_layout_from_webview_window(shell::App& app, shell::Window& window, bool open,
                                      std::optional<bool> always_on_top,
                                      LayoutWriteQueue::Done done) {
  queue_layout_read_from(app, window, open, always_on_top, std::move(done));
}

Status save_layout_from_webview_window(shell::App& app, shell::Window& window, bool open,
                                       std::optional<bool> always_on_top) {
  // Shared with the writer, which may still be inside set_value when this thread wakes.
  auto result = std::make_shared<std::promise<Status>>();
  std::future<Status> answer = result->get_future();
  // A failed read answers through this as well; otherwise get below would wait without end.
  queue_layout_read_from(app, window, open, always_on_top,
                         [result](const Status& status) { result->set_value(status); });
  return answer.get();
}

// A 300 by 200 window at -150, 0 overlaps a 1920 by 1080 monitor at 0, 0 by 150 by 200. Twice
// 30000 equals 60000, so exactly half counts.
bool at_least_half_on(const shell::Monitor& monitor, const WindowLayout& layout) {
  auto overlap = [](int64_t start, int64_t length, int64_t area_start, int64_t area_length) {
    return std::max<int64_t>(
        0, std::min(start + length, area_start + area_length) - std::max(start, area_start));
  };
  // At least 1, since with a zero area the final test, 0 >= 0, would pass on any monitor.
  const int64_t width = std::max<uint32_t>(layout.width, 1);
  const int64_t height = std::max<uint32_t>(layout.height, 1);
  const int64_t shown = overlap(layout.x, width, monitor.position.x, monitor.size.width) *
                        overlap(layout.y, height, monitor.position.y, monitor.size.height);
  return 2 * shown >= width * height;
}

void apply_window_layout(shell::Window& window, const WindowLayout& layout) {
  (void)window.set_inner_size({layout.width, layout.height});
  (void)window.set_outer_position({layout.x, layout.y});
  (void)window.set_always_on_top(layout.always_on_top);
  // A place stored for a monitor that has gone or moved could leave the window all but hidden.
  Result<std::optional<shell::Monitor>> monitor = window.current_monitor();
  // A monitor that cannot be read leads to centring too.
  if (!monitor || !monitor->has_value() || !at_least_half_on(**monitor, layout)) {
    (void)window.center();
  }
}

}  // namespace pomizell::layout
