/*
 * Gets GLib's shared session-bus connection, blocking until it is there, and turns exit-on-close
 * off at each call.
 */
#include "shell/gtk/session_bus.h"

namespace pomizell::shell::gtk {

GObjectPtr<GDBusConnection> session_bus() {
  GError* raw = nullptr;
  auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (bus) g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  return bus;
}

}  // namespace pomizell::shell::gtk
