// Bringing the main window back from the tray or a notification.
#pragma once

#include "shell/shell.h"

namespace pomizell::layout {

// Unminimizes, shows and focuses the "main" window (each step even when the one before failed),
// then saves its layout as open with always-on-top kept. Nothing when there is no main window.
// Callable from any thread that holds no lock the UI thread may need.
void show_main_window(shell::App& app);

}  // namespace pomizell::layout
