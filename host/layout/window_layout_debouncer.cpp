#include "layout/window_layout_debouncer.h"

#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/named_thread.h"
#include "layout/window_layout_file.h"

namespace pomizell::layout {

namespace {

struct WindowPlace {
  shell::PhysicalPosition position;
  shell::PhysicalSize size;
};

// Reads the window's outer position and inner size; nothing when the window is gone or cannot be
// read. Waits for the UI thread, so it runs with no lock held.
std::optional<WindowPlace> read_window_place(shell::App& app, const std::string& label) {
  shell::WindowPtr window = app.window(label);
  if (!window) return std::nullopt;
  Result<shell::PhysicalPosition> position = window->outer_position();
  if (!position) return std::nullopt;
  Result<shell::PhysicalSize> size = window->inner_size();
  if (!size) return std::nullopt;
  return WindowPlace{*position, *size};
}

void saver_thread_main(shell::App& app, WindowLayoutDebouncer& debouncer, std::string label,
                       uint64_t expected_count) {
  try {
    run_layout_debounce(app, std::move(label), expected_count);
  } catch (...) {
    // Nothing leaves the thread; a guard it held has marked its lock broken.
  }
  debouncer.saver_ended();
}

void start_saver(shell::App& app, WindowLayoutDebouncer& debouncer, const std::string& label,
                 uint64_t expected_count) {
  debouncer.saver_started();
  if (!spawn_named_thread(kLayoutSaverThreadName, [&app, &debouncer, label, expected_count] {
        saver_thread_main(app, debouncer, label, expected_count);
      })) {
    // Not reported: the entry stays, so later moves of this window only raise its count.
    debouncer.saver_ended();
  }
}

}  // namespace

WindowLayoutDebouncer::WindowLayoutDebouncer()
    : WindowLayoutDebouncer([] { return pause_named_thread(kLayoutSaveTick); }) {}

WindowLayoutDebouncer::WindowLayoutDebouncer(TickWait wait_one_tick)
    : wait_one_tick_(std::move(wait_one_tick)) {}

void WindowLayoutDebouncer::saver_started() {
  std::lock_guard lock(savers_mutex_);
  ++running_savers_;
}

void WindowLayoutDebouncer::saver_ended() {
  std::lock_guard lock(savers_mutex_);
  --running_savers_;
  savers_changed_.notify_all();
}

std::size_t WindowLayoutDebouncer::running_savers() const {
  std::lock_guard lock(savers_mutex_);
  return running_savers_;
}

bool WindowLayoutDebouncer::wait_until_no_saver(std::chrono::milliseconds limit) const {
  std::unique_lock lock(savers_mutex_);
  return savers_changed_.wait_for(lock, limit, [this] { return running_savers_ == 0; });
}

void count_layout_change(shell::App& app, const std::string& label) {
  WindowLayoutDebouncer* debouncer = app.state().try_get<WindowLayoutDebouncer>();
  if (debouncer == nullptr) return;
  std::optional<uint64_t> new_entry_count;
  {
    auto pending = debouncer->lock();
    if (!pending) return;
    auto [entry, is_new] = (*pending)->try_emplace(label, 0);
    if (entry->second != std::numeric_limits<uint64_t>::max()) ++entry->second;
    if (is_new) new_entry_count = entry->second;
  }
  if (new_entry_count) start_saver(app, *debouncer, label, *new_entry_count);
}

void cancel_pending_layout_save(shell::App& app, const std::string& label) {
  WindowLayoutDebouncer* debouncer = app.state().try_get<WindowLayoutDebouncer>();
  if (debouncer == nullptr) return;
  auto pending = debouncer->lock();
  if (pending) (*pending)->erase(label);
}

void save_pending_layouts(shell::App& app) {
  WindowLayoutDebouncer* debouncer = app.state().try_get<WindowLayoutDebouncer>();
  if (debouncer == nullptr) return;
  std::vector<std::string> labels;
  {
    auto pending = debouncer->lock();
    if (!pending) return;
    for (const auto& [label, count] : **pending) labels.push_back(label);
    (*pending)->clear();
  }
  for (const std::string& label : labels) {
    const std::optional<WindowPlace> place = read_window_place(app, label);
    if (!place) continue;
    queue_window_layout_save(app, LayoutSave{label, place->position.x, place->position.y,
                                             place->size.width, place->size.height, /*open=*/true,
                                             /*always_on_top=*/std::nullopt});
  }
}

namespace {

// Queues the save and hands back what tells when it is written.
std::future<void> queue_save(shell::App& app, const std::string& label, const WindowPlace& place) {
  auto written = std::make_shared<std::promise<void>>();
  std::future<void> done = written->get_future();
  queue_window_layout_save(app,
                           LayoutSave{label, place.position.x, place.position.y, place.size.width,
                                      place.size.height, /*open=*/true,
                                      /*always_on_top=*/std::nullopt},
                           [written](const Status&) { written->set_value(); });
  return done;
}

enum class TickOutcome { kGoOn, kEnd };

// One tick's look under the debouncer lock. Queuing the save under it orders this save before the
// one of a close request that comes now; the file is written on the layout writer thread, so the
// UI thread never waits here for the disk.
TickOutcome look_at_tick(shell::App& app, WindowLayoutDebouncer& debouncer,
                         const std::string& label, uint64_t& expected_count,
                         const std::optional<WindowPlace>& place, std::future<void>& written) {
  auto pending = debouncer.lock();
  if (!pending) return TickOutcome::kEnd;
  auto entry = (*pending)->find(label);
  if (entry == (*pending)->end()) return TickOutcome::kEnd;  // a sticky note closed meanwhile
  if (entry->second != expected_count) {
    expected_count = entry->second;
    return TickOutcome::kGoOn;
  }
  if (place) written = queue_save(app, label, *place);
  (*pending)->erase(entry);
  return TickOutcome::kEnd;
}

}  // namespace

void run_layout_debounce(shell::App& app, std::string label, uint64_t expected_count) {
  WindowLayoutDebouncer* debouncer = app.state().try_get<WindowLayoutDebouncer>();
  if (debouncer == nullptr) return;
  std::future<void> written;
  for (;;) {
    if (!debouncer->wait_one_tick()) {
      auto pending = debouncer->lock();
      if (pending) (*pending)->erase(label);
      return;
    }
    const std::optional<WindowPlace> place = read_window_place(app, label);
    if (look_at_tick(app, *debouncer, label, expected_count, place, written) == TickOutcome::kEnd) {
      break;
    }
  }
  // Without the lock: the saver counts as running until its save is on the disk, so whoever waits
  // for the savers (a restart) waits for the save too.
  if (written.valid()) written.wait();
}

}  // namespace pomizell::layout
