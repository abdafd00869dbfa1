/*
 * GLib's name watch calls one of two static handlers, and both pass through set(), which stores a
 * new owner before running the callback, so current() already gives the new name there.
 */
#include "shell/gtk/notification_server_owner.h"

#include <utility>

#include "shell/gtk/notification_server_call.h"

namespace pomizell::shell::gtk {

NotificationServerOwner::NotificationServerOwner(GDBusConnection* bus,
                                                 std::function<void()> changed)
    : changed_(std::move(changed)) {
  // Unwatched in the destructor, after which GLib calls neither handler.
  watch_ =
      g_bus_watch_name_on_connection(bus, kNotificationServerName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     on_appeared, on_vanished, this, nullptr);
}

NotificationServerOwner::~NotificationServerOwner() { g_bus_unwatch_name(watch_); }

void NotificationServerOwner::on_appeared(GDBusConnection*, const char*, const char* owner,
                                          gpointer data) {
  static_cast<NotificationServerOwner*>(data)->set(owner);
}

void NotificationServerOwner::on_vanished(GDBusConnection*, const char*, gpointer data) {
  // An empty string stands for no owner. At the start current_ is empty too, so a first report
  // that nobody owns the name runs no callback.
  static_cast<NotificationServerOwner*>(data)->set({});
}

void NotificationServerOwner::set(const std::string& owner) {
  if (owner == current_) return;
  current_ = owner;
  changed_();
}

}  // namespace pomizell::shell::gtk
