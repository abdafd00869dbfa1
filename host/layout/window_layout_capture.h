// Between windows and the layout file: a window's outer position and inner size saved as its
// entry, and a stored entry put back onto a window. Both are physical pixels.
#pragma once

#include <optional>

#include "layout/window_layout_file.h"
#include "shell/shell.h"

namespace pomizell::layout {

inline constexpr char kPositionUnreadableText[] = "창 위치를 읽지 못했어요.";
inline constexpr char kSizeUnreadableText[] = "창 크기를 읽지 못했어요.";

// For the window the event hook receives: the stored always-on-top flag is always kept.
Status save_layout_from_window(shell::App& app, shell::Window& window, bool open);

// For a web-view window: always-on-top as given, or the stored flag when absent. Off the UI
// thread the window is read through it, so the caller must hold no lock the UI thread may need.
Status save_layout_from_webview_window(shell::App& app, shell::Window& window, bool open,
                                       std::optional<bool> always_on_top);

// Sets the inner size, the outer position and always-on-top, then centres the window on the
// primary monitor when no monitor would show at least half of it (the shell's current monitor is
// the one that shows most). A failed step is skipped, the next still runs.
void apply_window_layout(shell::Window& window, const WindowLayout& layout);

// Whether the monitor shows at least half of the window's stored area.
bool at_least_half_on(const shell::Monitor& monitor, const WindowLayout& layout);

}  // namespace pomizell::layout
