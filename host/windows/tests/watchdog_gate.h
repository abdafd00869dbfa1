// Holds every load watchdog started while it lives at its wait, so that no watchdog outlives the
// fake app of a test; records how long each was asked to wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/thread_name.h"
#include "windows/load_watchdog.h"

namespace pomizell::windows::testing_support {

class WatchdogGate {
 public:
  WatchdogGate() {
    set_load_watchdog_wait([this](std::chrono::milliseconds delay) {
      std::unique_lock lock(mutex_);
      delays_.push_back(delay);
      thread_names_.push_back(current_thread_name());
      opened_.wait(lock, [this] { return open_; });
      return true;
    });
  }
  ~WatchdogGate() {
    open();
    EXPECT_TRUE(wait_until_all_ended());
    set_load_watchdog_wait(nullptr);
  }

  // Lets every held watchdog (and every later one) look at its window.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

  bool wait_until_all_ended() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (running_load_watchdogs() != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Waits until `count` watchdogs have reached their wait.
  bool wait_for_waiting(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        if (delays_.size() >= count) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  std::vector<std::chrono::milliseconds> delays() {
    std::lock_guard lock(mutex_);
    return delays_;
  }
  std::vector<std::string> thread_names() {
    std::lock_guard lock(mutex_);
    return thread_names_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  std::vector<std::chrono::milliseconds> delays_;
  std::vector<std::string> thread_names_;
};

}  // namespace pomizell::windows::testing_support
