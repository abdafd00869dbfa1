// The X11 window id of a top-level widget. Kept apart because the X11 headers define macros
// (Status, None, Bool) that clash with ordinary C++ names.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace pomizell::shell::gtk {

// Realizes the widget if needed; nothing when it is not an X11 window (e.g. under Wayland).
std::optional<std::uintptr_t> x11_window_id(GtkWidget* toplevel);

}  // namespace pomizell::shell::gtk
