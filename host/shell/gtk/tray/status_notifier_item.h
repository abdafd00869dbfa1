// The tray icon as a StatusNotifierItem on the session bus, with its menu exported as a
// com.canonical.dbusmenu object, registered with the desktop's org.kde.StatusNotifierWatcher.
// Spoken over GDBus directly: the packaged indicator library turns every click into the menu and
// never reports a left click.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/shell.h"

namespace pomizell::shell::gtk::tray {

// ARGB32 in network byte order, as IconPixmap carries it, from 8-bit RGBA rows.
std::vector<uint8_t> argb32_network_order(const IconPixels& icon);

class StatusNotifierItem {
 public:
  struct Handlers {
    std::function<void(const TrayIconEvent&)> icon_event;
    std::function<void(const std::string& item_id)> menu_item;
    // A host that draws no menu of its own asks the item to show one.
    std::function<void()> context_menu;
    // Whether a watcher holds the item now (true) or there is none or it refused it (false).
    std::function<void(bool registered)> registered;
  };

  // Exports the item and its menu and starts watching for the watcher; nothing is shown until a
  // watcher takes the item. Fails when there is no session bus or the objects cannot be exported.
  static Result<std::unique_ptr<StatusNotifierItem>> create(const TrayOptions& options,
                                                            Handlers handlers);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

 private:
  StatusNotifierItem(const TrayOptions& options, Handlers handlers);
  Status export_objects();
  void register_with_watcher();

  static void on_item_call(GDBusConnection*, const char* sender, const char* path,
                           const char* interface, const char* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_item_property(GDBusConnection*, const char* sender, const char* path,
                                    const char* interface, const char* property, GError** error,
                                    gpointer self);
  static void on_menu_call(GDBusConnection*, const char* sender, const char* path,
                           const char* interface, const char* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_menu_property(GDBusConnection*, const char* sender, const char* path,
                                    const char* interface, const char* property, GError** error,
                                    gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const char* name, const char* owner,
                                  gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const char* name, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);

  GVariant* item_property(const std::string& name) const;
  GVariant* menu_layout() const;
  GVariant* menu_entry(int32_t id) const;
  void menu_event(int32_t id, const std::string& event_id);

  std::string id_;
  std::string title_;
  std::vector<TrayMenuItem> menu_;
  std::vector<uint8_t> pixmap_;
  int32_t icon_width_ = 0;
  int32_t icon_height_ = 0;
  Handlers handlers_;

  GObjectPtr<GDBusConnection> bus_;
  std::string bus_name_;
  guint name_id_ = 0;
  guint item_object_ = 0;
  guint menu_object_ = 0;
  guint watch_id_ = 0;
  GObjectPtr<GCancellable> cancellable_;
};

}  // namespace pomizell::shell::gtk::tray
