// The host's window-event hook: moves and resizes become one delayed layout save per window, the
// main window's close request hides it instead, a sticky note's close saves it as closed, and the
// main window gaining focus asks every page to synchronise.
#pragma once

#include "shell/shell.h"

namespace pomizell::layout {

inline constexpr char kMainWindowLabel[] = "main";
inline constexpr char kStickyLabelPrefix[] = "sticky-";
inline constexpr char kSyncRequestEvent[] = "desktop-sync-request";

// Called by the shell on the UI thread for every event of every window.
void handle_window_event(shell::App& app, shell::Window& window, shell::WindowEvent& event);

}  // namespace pomizell::layout
