#include "shell/gtk/ui_thread.h"

#include <glib.h>

#include <atomic>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace pomizell::shell::gtk {
namespace {

std::atomic<std::thread::id> ui_thread_id{};

// One posted piece of work. GLib owns the slot until it calls destroy_slot; the work inside can be
// dropped earlier, when the loop has ended, which answers every waiter at once.
struct Slot {
  std::function<void()> work;
};

struct Posted {
  std::mutex mutex;
  bool closed = false;
  std::unordered_set<Slot*> waiting;
};

Posted& posted() {
  static Posted* instance = new Posted;  // never destroyed: threads may post during exit
  return *instance;
}

gboolean run_slot(gpointer data) {
  auto* slot = static_cast<Slot*>(data);
  std::function<void()> work;
  {
    std::lock_guard lock(posted().mutex);
    if (posted().waiting.erase(slot) == 0) return G_SOURCE_REMOVE;  // dropped at close
    work = std::move(slot->work);
  }
  work();
  return G_SOURCE_REMOVE;
}

void destroy_slot(gpointer data) {
  auto* slot = static_cast<Slot*>(data);
  {
    std::lock_guard lock(posted().mutex);
    posted().waiting.erase(slot);
  }
  delete slot;
}

}  // namespace

void UiThread::claim_current() {
  ui_thread_id = std::this_thread::get_id();
  // Owned from now on: otherwise, until the main loop runs, g_main_context_invoke from another
  // thread acquires the free context and runs the work on that thread instead of queueing it.
  g_main_context_acquire(g_main_context_default());
}

bool UiThread::is_current() { return ui_thread_id.load() == std::this_thread::get_id(); }

bool UiThread::is_closed() {
  std::lock_guard lock(posted().mutex);
  return posted().closed;
}

namespace {

// The slot of `work`, counted as waiting; none once the loop has ended.
Slot* new_slot(std::function<void()> work) {
  std::lock_guard lock(posted().mutex);
  if (posted().closed) return nullptr;  // `work` goes with the caller's frame, waking any waiter
  auto* slot = new Slot{std::move(work)};
  posted().waiting.insert(slot);
  return slot;
}

}  // namespace

void UiThread::post(std::function<void()> work) {
  if (Slot* slot = new_slot(std::move(work))) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_slot, slot, destroy_slot);
  }
}

void UiThread::defer(std::function<void()> work) {
  Slot* slot = new_slot(std::move(work));
  if (!slot) return;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_slot, slot, destroy_slot);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void UiThread::close() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(posted().mutex);
    posted().closed = true;
    for (Slot* slot : posted().waiting) dropped.push_back(std::move(slot->work));
    posted().waiting.clear();
  }
  // Destroyed outside the lock: a dropped task's promise breaks and its waiter wakes.
  dropped.clear();
}

}  // namespace pomizell::shell::gtk
