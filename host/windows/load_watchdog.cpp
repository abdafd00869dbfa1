/*
 * Watches a newly built window from a detached thread that sleeps, looks, and repeats until a look
 * reports it is done, the wait is cut short or the looks run out. Each look finds the window by
 * label and chooses between leaving it, reloading its page and destroying it. The thread keeps a
 * reference to the app, which must therefore outlive it.
 */
#include "windows/load_watchdog.h"

#include <atomic>
#include <mutex>

#include "common/named_thread.h"
#include "layout/window_layout_capture.h"

namespace pomizell::windows {
namespace {

std::mutex wait_mutex;
WatchdogWait configured_wait;
std::atomic<std::size_t> running{0};

WatchdogWait current_wait() {
  std::lock_guard lock(wait_mutex);
  if (configured_wait) return configured_wait;
  return pause_named_thread;
}

}  // namespace

// A failed visibility or page query falls through to the closing steps at the end, just as a
// hidden window does.
WatchdogLook watch_window_load(shell::App& app, const std::string& label, bool may_load_again) {
  // The label, not the window the watchdog was started for: a replacement is judged by itself.
  shell::WindowPtr window = app.window(label);
  if (!window) return WatchdogLook::kDone;
  Result<bool> visible = window->is_visible();
  if (visible && *visible) {
    Result<shell::PageLoad> page = window->page_load();
    if (page && *page == shell::PageLoad::kLoaded) return WatchdogLook::kDone;
    if (page && *page == shell::PageLoad::kLoading) return WatchdogLook::kLookAgain;
    if (page && *page == shell::PageLoad::kFailed) {
      // Without this stop, a page that keeps failing would be reloaded at every look.
      if (!may_load_again) return WatchdogLook::kDone;
      (void)window->load_page_again();
      return WatchdogLook::kLoadedAgain;
    }
  }
  (void)layout::save_layout_from_webview_window(app, *window, /*open=*/false, std::nullopt);
  (void)window->destroy();
  return WatchdogLook::kDone;
}

void spawn_load_watchdog(shell::App& app, const std::string& label) {
  // Counted before the thread exists, so its own decrement can never come first; a failed start
  // takes the count back below. The wait is copied at the start too, so a later
  // set_load_watchdog_wait leaves running watchdogs alone.
  ++running;
  bool started = spawn_named_thread(kLoadWatchdogThreadName, [&app, label, wait = current_wait()] {
    try {
      bool may_load_again = true;
      for (int look = 0; look < kLoadWatchdogMostLooks; ++look) {
        if (!wait(kLoadWatchdogDelay)) break;
        const WatchdogLook seen = watch_window_load(app, label, may_load_again);
        if (seen == WatchdogLook::kDone) break;
        // The one reload is spent; the remaining looks still follow that second load.
        if (seen == WatchdogLook::kLoadedAgain) may_load_again = false;
      }
    } catch (...) {
      // A detached thread has no one to tell; the window simply stays.
    }
    --running;
  });
  if (!started) --running;
}

void set_load_watchdog_wait(WatchdogWait wait) {
  std::lock_guard lock(wait_mutex);
  configured_wait = std::move(wait);
}

std::size_t running_load_watchdogs() { return running.load(); }

}  // namespace pomizell::windows
