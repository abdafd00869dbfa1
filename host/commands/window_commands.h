// The small window commands of the calling window.
#pragma once

#include <functional>

#include "shell/shell.h"

namespace pomizell::commands {

// Shows and focuses the calling window; the focus is a follow-up whose failure is ignored.
Status show_current_window_when_ready(shell::Window& window);

// Queues the window's layout save as closed (ignoring the outcome), then asks the shell to close
// it.
Status close_current_window(shell::App& app, shell::Window& window);

}  // namespace pomizell::commands

namespace pomizell::commands {

inline constexpr char kAlwaysOnTopFailedText[] = "창의 항상 위 설정을 바꾸지 못했어요.";

// Pins or unpins the calling window and records the choice in its layout as open. The save is
// written on the layout writer thread, so the UI thread never waits for the disk; `done` gets
// the result there (at once when the pin or the window's place cannot be set or read).
void set_current_window_always_on_top(shell::App& app, shell::Window& window, bool enabled,
                                      std::function<void(const Status&)> done);

}  // namespace pomizell::commands
