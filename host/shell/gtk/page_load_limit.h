// How long one load of a page of the program's own may take before it counts as stuck. UI thread
// only.
#pragma once

#include <chrono>
#include <functional>

#include "shell/gtk/ui_timer.h"

namespace pomizell::shell::gtk {

// A page of the program's own comes from its image through the local scheme, with nothing from the
// network: a load that is going to finish does so within a few seconds even on a busy machine (in
// the test session, on a machine building beside it: the main page 1.9 s from its request, web
// process start included, the first sticky note 2.4 s, the notes after it 0.2 s). One that has not
// after 8 s has lost its answers to another view (local_page_queue.h) and never will; longer would
// hold the pages behind it for nothing, shorter could cut off a load that is only slow.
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
