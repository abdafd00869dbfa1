/*
 * Opens the window of one note, or brings it out again when the app already has a window under the
 * note's label. The id is checked first and turned into the label, which is the key for both the
 * window lookup and the stored layout. A new window is created, placed, stored as open and then
 * given a load watchdog, in that order; an existing one is only moved, shown and stored. A bad id,
 * a failed creation or an exception becomes an error text, while the results of the follow-up
 * calls are dropped.
 */
#include "windows/sticky_note_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "layout/window_layout_capture.h"
#include "layout/window_layout_events.h"
#include "layout/window_layout_file.h"
#include "windows/load_watchdog.h"

namespace pomizell::windows {
namespace {

bool is_note_id_char(char c) {
  return c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Rounded half away from zero and clamped to the signed 32-bit range.
int32_t to_coordinate(double value) {
  double rounded = std::round(value);
  // NaN has to leave here: std::clamp would hand it back unchanged, and casting NaN to an integer
  // is undefined.
  if (std::isnan(rounded)) return 0;
  // Both limits are exact as doubles, so the cast below is in range; 1e12 ends as 2147483647.
  rounded = std::clamp(rounded, static_cast<double>(std::numeric_limits<int32_t>::min()),
                       static_cast<double>(std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(rounded);
}

Status bring_out_existing(shell::App& app, shell::Window& window, std::optional<double> x,
                          std::optional<double> y, bool always_on_top) {
  (void)window.set_always_on_top(always_on_top);
  // One coordinate alone moves nothing, and negative values are kept, unlike in the options of a
  // new window.
  if (x && y) (void)window.set_outer_position({to_coordinate(*x), to_coordinate(*y)});
  (void)window.unminimize();
  (void)window.show();
  (void)window.set_focus();
  (void)layout::save_layout_from_webview_window(app, window, /*open=*/true, always_on_top);
  return {};
}

void place_new(shell::Window& window, const std::optional<layout::WindowLayout>& stored,
               bool always_on_top) {
  if (stored) {
    layout::apply_window_layout(window, *stored);
    (void)window.set_always_on_top(always_on_top);  // the request wins over the stored pin
    return;
  }
  auto monitor = window.current_monitor();
  // A failed query and an answer of no monitor are treated alike: the window is centred.
  if (!monitor || !*monitor) (void)window.center();
}

Status build_new(shell::App& app, std::string_view note_id, const std::string& label,
                 std::optional<double> x, std::optional<double> y, bool always_on_top) {
  std::optional<layout::WindowLayout> stored;
  layout::WindowLayoutStore store = layout::load_layout_store(app);
  // Copied before the save further down writes the entry for this label anew.
  if (auto it = store.windows.find(label); it != store.windows.end()) stored = it->second;

  auto window = app.create_window(sticky_note_window_options(note_id, x, y, always_on_top));
  if (!window) return fail(kStickyWindowFailedText);

  place_new(**window, stored, always_on_top);
  (void)layout::save_layout_from_webview_window(app, **window, /*open=*/true, always_on_top);
  spawn_load_watchdog(app, label);
  return {};
}

}  // namespace

bool is_note_id(std::string_view note_id) {
  return !note_id.empty() && note_id.size() <= 64 &&
         std::all_of(note_id.begin(), note_id.end(), is_note_id_char);
}

std::string sticky_note_label(std::string_view note_id) {
  return std::string(layout::kStickyLabelPrefix) + std::string(note_id);
}

shell::WindowOptions sticky_note_window_options(std::string_view note_id, std::optional<double> x,
                                                std::optional<double> y, bool always_on_top) {
  shell::WindowOptions options;
  options.label = sticky_note_label(note_id);
  options.title = kStickyNoteTitle;
  // The id goes in without escaping; open_sticky_note_window has checked its characters before
  // this runs.
  options.page = shell::LocalPage{"index.html#sticky/" + std::string(note_id)};
  options.width = 300;
  options.height = 280;
  options.min_width = 220;
  options.min_height = 190;
  options.resizable = true;
  options.visible = true;
  options.transparent = false;
  options.decorations = true;
  options.skip_taskbar = false;
  options.always_on_top = always_on_top;
  if (x && y) {
    // Only the lower side is limited here; a place beyond every monitor is caught later by
    // place_new.
    options.x = std::max(*x, 0.0);
    options.y = std::max(*y, 0.0);
  } else {
    options.centered = true;
  }
  return options;
}

Status open_sticky_note_window(shell::App& app, std::string_view note_id, std::optional<double> x,
                               std::optional<double> y, bool always_on_top) {
  if (!is_note_id(note_id)) return fail(kNoteIdInvalidText);
  std::string label = sticky_note_label(note_id);
  if (shell::WindowPtr existing = app.window(label)) {
    return bring_out_existing(app, *existing, x, y, always_on_top);
  }
  return build_new(app, note_id, label, x, y, always_on_top);
}

Status open_sticky_note(shell::App& app, std::string_view note_id, std::optional<double> x,
                        std::optional<double> y, bool always_on_top) {
  try {
    return open_sticky_note_window(app, note_id, x, y, always_on_top);
  } catch (...) {
    return fail(kStickyTaskFailedText);
  }
}

}  // namespace pomizell::windows
