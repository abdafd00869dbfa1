// WebKit is handed the desktop's proxy setting, read by the host once at start, so that its
// network process never looks the setting up itself: GLib's lookup there reads the GNOME settings
// through dconf on a session-bus connection of the process's own with exit-on-close on, so the
// bus going away ended that process and the web storage it held. UI thread, before the first web
// view.
#pragma once

#include <webkit2/webkit2.h>

namespace pomizell::shell::gtk {

void hand_desktop_proxy_to(WebKitWebsiteDataManager* data_manager);

}  // namespace pomizell::shell::gtk
