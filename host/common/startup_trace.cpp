/*
 * Keeps a process-wide list of timestamped marks behind an atomic switch: while it is off a mark
 * returns at once, otherwise it is stamped, appended under the mutex and then passed to the
 * listener.
 */
#include "common/startup_trace.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace pomizell::startup_trace {
namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
std::vector<Mark> g_marks;
std::function<void(const Mark&)> g_listener;

}  // namespace

void enable() { g_enabled = true; }

void set_listener(std::function<void(const Mark&)> listener) { g_listener = std::move(listener); }

bool enabled() { return g_enabled; }

void mark(std::string_view what) {
  if (!g_enabled) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double at = std::chrono::duration<double, std::milli>(now).count();
  Mark made{std::string(what), at};
  {
    std::lock_guard lock(g_mutex);
    g_marks.push_back(made);
  }
  // Called with the mutex released, so a listener may call marks() without a deadlock.
  if (g_listener) g_listener(made);
}

std::vector<Mark> marks() {
  std::lock_guard lock(g_mutex);
  return g_marks;
}

}  // namespace pomizell::startup_trace
