// Between windows and the layout file: a window's outer position and inner size saved as its
// entry, and a stored entry put back onto a window. Both are physical pixels.
#pragma once

#include <optional>

#include "layout/layout_write_queue.h"
#include "layout/window_layout_file.h"
#include "shell/shell.h"

namespace pomizell::layout {

inline constexpr char kPositionUnreadableText[] = "창 위치를 읽지 못했어요.";
inline constexpr char kSizeUnreadableText[] = "창 크기를 읽지 못했어요.";

// For the window the event hook receives, on the UI thread: reads the window and queues its save
// with the stored always-on-top flag kept (queue_window_layout_save); returns at once. `done`,
// when given, gets the result: at once when the window cannot be read, else from the writer.
void save_layout_from_window(shell::App& app, shell::Window& window, bool open,
                             LayoutWriteQueue::Done done = {});

// For a web-view window, always-on-top as given or the stored flag when absent; otherwise as
// save_layout_from_window. For the UI thread and for callers that must not wait for the disk.
// Off the UI thread the window is read through it, so the caller must hold no lock it may need.
void queue_layout_from_webview_window(shell::App& app, shell::Window& window, bool open,
                                      std::optional<bool> always_on_top,
                                      LayoutWriteQueue::Done done = {});

// The same, waiting for the save's result: for threads other than the UI thread that hold no
// lock.
Status save_layout_from_webview_window(shell::App& app, shell::Window& window, bool open,
                                       std::optional<bool> always_on_top);

// Sets the inner size, the outer position and always-on-top, then centres the window on the
// primary monitor when no monitor would show at least half of it (the shell's current monitor is
// the one that shows most). A failed step is skipped, the next still runs.
void apply_window_layout(shell::Window& window, const WindowLayout& layout);

// Whether the monitor shows at least half of the window's stored area.
bool at_least_half_on(const shell::Monitor& monitor, const WindowLayout& layout);

}  // namespace pomizell::layout
