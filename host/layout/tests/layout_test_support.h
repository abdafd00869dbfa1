// What the layout tests share: the fake app with the layout state registered, windows, files.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/thread_name.h"
#include "layout/window_layout_debouncer.h"
#include "layout/window_layout_events.h"
#include "layout/window_layout_file.h"
#include "shell/fake/fake_app.h"

namespace pomizell::layout {

inline void PrintTo(const WindowLayout& layout, std::ostream* out) {
  *out << "{x " << layout.x << ", y " << layout.y << ", " << layout.width << "x" << layout.height
       << ", open " << layout.open << ", alwaysOnTop " << layout.always_on_top << "}";
}

namespace testing_support {

// Registers the layout state the way start-up does; the debouncer may be given by the test.
inline void register_layout_state(
    shell::FakeApp& app,
    std::shared_ptr<WindowLayoutDebouncer> debouncer = std::make_shared<WindowLayoutDebouncer>()) {
  app.state().manage(std::move(debouncer), "WindowLayoutDebouncer");
  app.state().manage(std::make_shared<WindowLayoutIo>(), "WindowLayoutIo");
}

inline shell::WindowOptions window_options(const std::string& label, double x = 100, double y = 50,
                                           double width = 300, double height = 200) {
  shell::WindowOptions options;
  options.label = label;
  options.x = x;
  options.y = y;
  options.width = width;
  options.height = height;
  options.focused = false;
  return options;
}

inline std::filesystem::path layout_file(shell::FakeApp& app) {
  return app.app_data_dir().value() / kLayoutFileName;
}

inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The names in a folder, sorted.
inline std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The entry the file holds for the label once the saves queued so far are written, read the way
// the host reads it.
inline std::optional<WindowLayout> stored_layout(shell::FakeApp& app, const std::string& label) {
  EXPECT_TRUE(wait_for_queued_layout_saves(app, std::chrono::seconds(10)));
  WindowLayoutStore store = load_layout_store(app);
  auto it = store.windows.find(label);
  if (it == store.windows.end()) return std::nullopt;
  return it->second;
}

// Ticks of the saver threads, passed one at a time by the test.
class ManualTicks {
 public:
  WindowLayoutDebouncer::TickWait waiter() {
    return [this] {
      wait();
      return true;
    };
  }
  void watch(const WindowLayoutDebouncer& debouncer) { debouncer_ = &debouncer; }

  // Waits until every running saver waits for its next tick.
  void settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        if (waiting_ == debouncer_->running_savers()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the saver threads did not settle";
  }

  // One tick passes for every saver; returns once each has come back for the next or ended.
  void tick() {
    settle();
    {
      std::lock_guard lock(mutex_);
      ++generation_;
      waiting_ = 0;
    }
    changed_.notify_all();
    settle();
  }

  // From now on ticks pass at once.
  void run_free() {
    {
      std::lock_guard lock(mutex_);
      free_running_ = true;
    }
    changed_.notify_all();
  }

  std::size_t waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  std::vector<std::string> waiter_thread_names() {
    std::lock_guard lock(mutex_);
    return names_;
  }

 private:
  void wait() {
    std::unique_lock lock(mutex_);
    names_.push_back(current_thread_name());
    if (free_running_) return;
    ++waiting_;
    const uint64_t generation = generation_;
    changed_.wait(lock, [&] { return generation_ != generation || free_running_; });
  }

  const WindowLayoutDebouncer* debouncer_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t generation_ = 0;
  std::size_t waiting_ = 0;
  bool free_running_ = false;
  std::vector<std::string> names_;
};

// A fake app with the layout state and the host's window-event hook, its savers driven by hand.
class HookedLayoutTest : public ::testing::Test {
 protected:
  HookedLayoutTest() {
    ticks.watch(*debouncer);
    register_layout_state(app, debouncer);
    app.set_window_event_hook(handle_window_event);
  }
  void TearDown() override {
    app.drain_ui();
    ticks.run_free();
    EXPECT_TRUE(debouncer->wait_until_no_saver(std::chrono::seconds(10)));
    EXPECT_TRUE(wait_for_queued_layout_saves(app, std::chrono::seconds(10)));
  }

  std::size_t pending_saves() {
    auto pending = debouncer->lock();
    return pending ? (*pending)->size() : 0;
  }

  ManualTicks ticks;
  std::shared_ptr<WindowLayoutDebouncer> debouncer =
      std::make_shared<WindowLayoutDebouncer>(ticks.waiter());
  shell::FakeApp app;
};

}  // namespace testing_support
}  // namespace pomizell::layout
