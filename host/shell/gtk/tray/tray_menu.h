// The tray's menu as the desktop sees it: numbered entries for the exported menu, and a GTK menu
// for the legacy tray and for hosts that ask the item to show its own menu.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace pomizell::shell::gtk::tray {

using MenuChoice = std::function<void(const std::string& item_id)>;

// A GtkMenu with the items in order; choosing one calls `choose` with its id. The caller owns the
// returned reference (a sunk floating one).
GtkWidget* build_gtk_menu(const std::vector<TrayMenuItem>& items, MenuChoice choose);

// Pops the menu up at the pointer; `trigger` may be null when no event started it.
void popup_at_pointer(GtkWidget* menu, const GdkEvent* trigger);

}  // namespace pomizell::shell::gtk::tray
