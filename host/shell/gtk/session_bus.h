// The program's connection to the session bus, shared by every facility that speaks on it. The
// bus going away ends nothing: the facilities that need it find it closed and say so.
#pragma once

#include <gio/gio.h>

#include "shell/gtk/gobject_ptr.h"

namespace pomizell::shell::gtk {

// The session bus with exit-on-close off (GLib's default for it raises SIGTERM when the bus
// goes); empty when there is no session bus.
GObjectPtr<GDBusConnection> session_bus();

}  // namespace pomizell::shell::gtk
