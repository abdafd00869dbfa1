// How long one load of a page of the program's own may take before it counts as stuck. UI thread
// only.
#pragma once

#include <chrono>
#include <functional>

#include "shell/gtk/ui_timer.h"

namespace pomizell::shell::gtk {

// A page of the program's own comes from its image through the local scheme, with nothing from the
// network: a load that is going to finish does so within a second or two even on a busy machine.
// One that has not after 8 s has lost its answers to another view (local_page_queue.h) and never
// will; longer would hold the pages behind it for nothing, shorter could cut off a load on a
// machine that is busy with something else.
inline constexpr std::chrono::seconds kPageLoadAttemptLimit{8};

class PageLoadLimit {
 public:
  // Starts the limit of a load anew; `over` runs once it has passed, unless stopped before.
  void start(std::function<void()> over) {
    timer_ = UiTimer(kPageLoadAttemptLimit, std::move(over));
  }
  void stop() { timer_.cancel(); }

 private:
  UiTimer timer_;
};

}  // namespace pomizell::shell::gtk
