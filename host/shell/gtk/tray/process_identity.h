// The process's name towards the desktop on Linux: the program name (also the desktop-entry name
// and the Wayland application id GTK reports), and the X11 window class of every window.
#pragma once

#include <string>

namespace pomizell::shell::gtk::tray {

// On the UI thread. Windows that exist already get the new window class too.
void set_desktop_identity(const std::string& application_identifier);

}  // namespace pomizell::shell::gtk::tray
