/*
 * Restricts GDK to X11 before initialising GTK, because the list has no effect on a display
 * already opened.
 */
#include "shell/gtk/display.h"

#include <gtk/gtk.h>

namespace pomizell::shell::gtk {

bool open_display() {
  gdk_set_allowed_backends("x11");
  return gtk_init_check(nullptr, nullptr) != FALSE;
}

}  // namespace pomizell::shell::gtk
