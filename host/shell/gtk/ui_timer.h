// A one-shot timer on the GTK main loop: the work runs once, on the UI thread, after the delay,
// unless the timer is cancelled or destroyed first. Create, cancel and destroy it on the UI thread.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace pomizell::shell::gtk {

class UiTimer {
 public:
  UiTimer() = default;
  UiTimer(std::chrono::milliseconds delay, std::function<void()> work);
  ~UiTimer() { cancel(); }
  UiTimer(UiTimer&& other) noexcept;
  UiTimer& operator=(UiTimer&& other) noexcept;
  UiTimer(const UiTimer&) = delete;
  UiTimer& operator=(const UiTimer&) = delete;

  // Safe also from the timer's own work, which may destroy the timer.
  void cancel();

 private:
  GSource* source_ = nullptr;
};

}  // namespace pomizell::shell::gtk
