// The tray icon for the run: a StatusNotifierItem while the desktop's watcher holds it, and the
// legacy system-tray icon whenever there is no watcher (or it refused the item).
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/tray/legacy_status_icon.h"
#include "shell/gtk/tray/status_notifier_item.h"
#include "shell/shell.h"

namespace pomizell::shell::gtk::tray {

class GtkTray {
 public:
  // On the UI thread: the menu, the one part that can fail. The icons come with show_icons.
  static Result<std::unique_ptr<GtkTray>> create(App& app, TrayOptions options);
  // On the UI thread, once. Without a session bus only the legacy icon is built.
  void show_icons();
  ~GtkTray();
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

 private:
  GtkTray(App& app, TrayOptions options) : app_(app), options_(std::move(options)) {}
  void icon_event(const TrayIconEvent& event);
  void menu_item(const std::string& item_id);

  App& app_;
  TrayOptions options_;
  GObjectPtr<GtkWidget> menu_;
  GObjectPtr<GdkPixbuf> pixbuf_;
  std::unique_ptr<LegacyStatusIcon> legacy_;
  std::unique_ptr<StatusNotifierItem> item_;
};

}  // namespace pomizell::shell::gtk::tray
