// SIGTERM, SIGINT and SIGHUP (a logout, a `kill`, a closed terminal) quit the program the way the
// tray's quit item does. GLib turns them into sources of the default main context, so the quit runs
// on the UI thread. While an instance lives, the signals wait for the event loop; once it is gone,
// they take their default action again.
#pragma once

#include <glib.h>

#include <functional>
#include <vector>

namespace pomizell::shell::gtk {

class QuitSignals {
 public:
  explicit QuitSignals(std::function<void()> quit);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  static gboolean on_signal(gpointer self);

  std::function<void()> quit_;
  std::vector<guint> sources_;
};

}  // namespace pomizell::shell::gtk
