/*
 * Realizes the widget first, since its GdkWindow exists only from then on, and reads the XID only
 * after the backend check.
 */
#include "shell/gtk/x11_window_id.h"

#include <gdk/gdkx.h>

namespace pomizell::shell::gtk {

std::optional<std::uintptr_t> x11_window_id(GtkWidget* toplevel) {
  gtk_widget_realize(toplevel);
  GdkWindow* native = gtk_widget_get_window(toplevel);
  if (!native || !GDK_IS_X11_WINDOW(native)) return std::nullopt;
  return static_cast<std::uintptr_t>(gdk_x11_window_get_xid(native));
}

}  // namespace pomizell::shell::gtk
