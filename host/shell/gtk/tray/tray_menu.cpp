/*
 * Turns the tray items into GTK menu entries. Each text entry carries its own heap copy of the id
 * and the callback, so the menu does not depend on the item list after it is built.
 */
#include "shell/gtk/tray/tray_menu.h"

namespace pomizell::shell::gtk::tray {
namespace {

struct ItemChoice {
  std::string id;
  MenuChoice choose;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  auto* choice = static_cast<ItemChoice*>(data);
  choice->choose(choice->id);
}

}  // namespace

GtkWidget* build_gtk_menu(const std::vector<TrayMenuItem>& items, MenuChoice choose) {
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  for (const TrayMenuItem& item : items) {
    GtkWidget* entry = item.separator ? gtk_separator_menu_item_new()
                                      : gtk_menu_item_new_with_label(item.text.c_str());
    if (!item.separator) {
      // The signal closure owns the ItemChoice: GLib runs the deleter when the handler goes away
      // with the entry, so nothing else may free it.
      g_signal_connect_data(
          entry, "activate", G_CALLBACK(on_item_activate), new ItemChoice{item.id, choose},
          [](gpointer data, GClosure*) { delete static_cast<ItemChoice*>(data); },
          GConnectFlags(0));
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  // For a GtkMenu this shows the entries only; the menu itself stays hidden until it is popped up.
  gtk_widget_show_all(menu);
  return menu;
}

void popup_at_pointer(GtkWidget* menu, const GdkEvent* trigger) {
  gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
}

}  // namespace pomizell::shell::gtk::tray
