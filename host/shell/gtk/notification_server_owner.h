// Who owns the notification server's name on the session bus, followed on the UI thread. GLib
// reports a change directly from the bus's stream, so it is known before any answer that came
// after it: an answer whose sender is not the owner then is one of a server that has gone.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace pomizell::shell::gtk {

class NotificationServerOwner {
 public:
  // Call on the UI thread; `changed` runs there each time another server, or none, owns the name.
  NotificationServerOwner(GDBusConnection* bus, std::function<void()> changed);
  ~NotificationServerOwner();
  NotificationServerOwner(const NotificationServerOwner&) = delete;
  NotificationServerOwner& operator=(const NotificationServerOwner&) = delete;

  // The owner's unique bus name; empty while none is known.
  const std::string& current() const { return current_; }

 private:
  static void on_appeared(GDBusConnection*, const char*, const char* owner, gpointer data);
  static void on_vanished(GDBusConnection*, const char*, gpointer data);
  void set(const std::string& owner);

  std::function<void()> changed_;
  std::string current_;
  guint watch_ = 0;
};

}  // namespace pomizell::shell::gtk
