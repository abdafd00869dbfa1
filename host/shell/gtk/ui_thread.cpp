#include "shell/gtk/ui_thread.h"

#include <glib.h>

#include <atomic>

namespace pomizell::shell::gtk {
namespace {

std::atomic<std::thread::id> ui_thread_id{};

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void UiThread::claim_current() {
  ui_thread_id = std::this_thread::get_id();
  // Owned from now on: otherwise, until the main loop runs, g_main_context_invoke from another
  // thread acquires the free context and runs the work on that thread instead of queueing it.
  g_main_context_acquire(g_main_context_default());
}

bool UiThread::is_current() { return ui_thread_id.load() == std::this_thread::get_id(); }

void UiThread::post(std::function<void()> work) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once,
                             new std::function<void()>(std::move(work)), destroy_work);
}

}  // namespace pomizell::shell::gtk
