// The delayed layout save after moves and resizes: one saver thread per window label while events
// keep coming, saving once the window has stayed still for a whole tick of 350 ms.
//
// Lock order: WindowLayoutDebouncer before WindowLayoutIo, never the reverse. No thread waits for
// the UI thread while it holds WindowLayoutDebouncer: the UI thread takes it for every move.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "layout/breakable_lock.h"
#include "shell/shell.h"

namespace pomizell::layout {

inline constexpr std::chrono::milliseconds kLayoutSaveTick{350};
inline constexpr char kLayoutSaverThreadName[] = "pomizell-window-layout";

// Pending saves: window label to the count of its moves and resizes since its saver started.
using PendingLayoutSaves = std::unordered_map<std::string, uint64_t>;

class WindowLayoutDebouncer {
 public:
  // True when a whole tick passed; false when the saver is to stop (the program quits).
  using TickWait = std::function<bool()>;

  // Savers pause kLayoutSaveTick per tick (pause_named_thread).
  WindowLayoutDebouncer();
  // Savers call wait_one_tick for each tick instead; for tests that drive the ticks.
  explicit WindowLayoutDebouncer(TickWait wait_one_tick);

  // The pending saves; nothing when an earlier holder failed while holding them.
  std::optional<BreakableLock<PendingLayoutSaves>::Guard> lock() { return pending_.lock(); }
  bool broken() const { return pending_.broken(); }

  bool wait_one_tick() const { return wait_one_tick_(); }

  // Saver threads report their start and end here, so that their number can be awaited.
  void saver_started();
  void saver_ended();
  std::size_t running_savers() const;
  // True when no saver runs any more within the limit.
  bool wait_until_no_saver(std::chrono::milliseconds limit) const;

 private:
  BreakableLock<PendingLayoutSaves> pending_;
  const TickWait wait_one_tick_;
  mutable std::mutex savers_mutex_;
  mutable std::condition_variable savers_changed_;
  std::size_t running_savers_ = 0;
};

// A move or resize of the window with this label (on the UI thread): raises its count, and starts
// its saver thread when none is pending.
void count_layout_change(shell::App& app, const std::string& label);

// Drops the label's pending save (a sticky note closes); skipped when the debouncer is broken.
void cancel_pending_layout_save(shell::App& app, const std::string& label);

// At an orderly quit, on the UI thread once the event loop has ended and while the windows still
// exist: queues the save of every pending window as it is now, without its quiet interval, and
// clears the pending saves, so that the savers, asked to stop, find nothing left to do. The layout
// writer makes these saves after those queued before; the quit waits for it with the other named
// threads.
void save_pending_layouts(shell::App& app);

// The saver thread's body: ticks until a tick passes with the count unchanged, then queues the
// window's save with `open` true and its always-on-top flag kept (queue_window_layout_save) and
// removes the pending entry, both under the lock, so that a sticky close that comes later queues
// its save after this one. The window is read at each tick before the lock is taken; the values
// read at the tick that finds the count unchanged are saved. The saver ends once its save is
// written, waiting for that without the lock. A saver asked to stop removes its entry and saves
// nothing.
void run_layout_debounce(shell::App& app, std::string label, uint64_t expected_count);

}  // namespace pomizell::layout
