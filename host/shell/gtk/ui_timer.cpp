/*
 * Wraps a GLib timeout source on the default main context, with the work held on the heap as its
 * callback data. The timer keeps its own reference, so source_ stays valid after the work has run
 * and can still be cancelled.
 */
#include "shell/gtk/ui_timer.h"

#include <utility>

namespace pomizell::shell::gtk {
namespace {

gboolean run_once(gpointer data) {
  // Moved out first: the work may destroy the timer, and with it this function object.
  auto work = std::exchange(*static_cast<std::function<void()>*>(data), {});
  if (work) work();
  return G_SOURCE_REMOVE;
}

}  // namespace

UiTimer::UiTimer(std::chrono::milliseconds delay, std::function<void()> work)
    : source_(g_timeout_source_new(static_cast<guint>(delay.count()))) {
  g_source_set_callback(source_, run_once, new std::function<void()>(std::move(work)),
                        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source_, nullptr);
}

UiTimer::UiTimer(UiTimer&& other) noexcept : source_(std::exchange(other.source_, nullptr)) {}

UiTimer& UiTimer::operator=(UiTimer&& other) noexcept {
  if (this != &other) {
    cancel();
    source_ = std::exchange(other.source_, nullptr);
  }
  return *this;
}

void UiTimer::cancel() {
  // Cleared before the source is released, so a repeated or nested cancel finds null and returns.
  GSource* source = std::exchange(source_, nullptr);
  if (!source) return;
  g_source_destroy(source);
  g_source_unref(source);
}

}  // namespace pomizell::shell::gtk
