/*
 * Gives each of three signals a GLib source that leads to the same callback.
 */
#include "shell/gtk/quit_signals.h"

#include <glib-unix.h>

#include <csignal>

namespace pomizell::shell::gtk {

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    sources_.push_back(g_unix_signal_add(signal, on_signal, this));
  }
}

QuitSignals::~QuitSignals() {
  for (guint source : sources_) g_source_remove(source);
}

gboolean QuitSignals::on_signal(gpointer self) {
  static_cast<QuitSignals*>(self)->quit_();
  // Keeps the source, so a repeated signal calls quit_ again and the destructor still has a source
  // to remove.
  return G_SOURCE_CONTINUE;
}

}  // namespace pomizell::shell::gtk
