/*
 * Sets the program name and class that windows realised later take up, then rewrites the class
 * hint of the X11 windows that are already there.
 */
#include "shell/gtk/tray/process_identity.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#endif

namespace pomizell::shell::gtk::tray {
namespace {

// A window realised before the name was set keeps the class it was given; set it again.
void reclass_realized_windows(const std::string& name) {
#ifdef GDK_WINDOWING_X11
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it; it = it->next) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(it->data));
    // A window not yet realised has no GdkWindow, and one on another backend such as Wayland has
    // no class hint to set.
    if (!native || !GDK_IS_X11_WINDOW(native)) continue;
    XClassHint hint;
    hint.res_name = const_cast<char*>(name.c_str());
    hint.res_class = const_cast<char*>(name.c_str());
    XSetClassHint(GDK_WINDOW_XDISPLAY(native), GDK_WINDOW_XID(native), &hint);
  }
  // The list belongs to the caller, but the widgets in it do not.
  g_list_free(toplevels);
#else
  (void)name;
#endif
}

}  // namespace

void set_desktop_identity(const std::string& application_identifier) {
  g_set_prgname(application_identifier.c_str());
  gdk_set_program_class(application_identifier.c_str());
  reclass_realized_windows(application_identifier);
}

}  // namespace pomizell::shell::gtk::tray
