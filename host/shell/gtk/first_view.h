// Work that waits for the main window's first page load: until it has finished, the UI thread
// serves that load alone (the web process asks it for the page's files, and the font arrives in
// chunks read there), and what the first view does not show (the tray icons) comes after it. UI
// thread only.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "shell/gtk/page_load_limit.h"
#include "shell/gtk/ui_timer.h"

namespace pomizell::shell::gtk {

class FirstView {
 public:
  // A first load that never ends (a web process that does not start) holds nothing for longer than
  // the main page's first attempt may take: past it that load is stopped and tried again behind
  // the other pages, and nothing waits for the second try.
  static constexpr std::chrono::seconds kLongestWait = kPageLoadAttemptLimit;

  // Starts the wait; `shown` opens it early.
  void wait(std::chrono::milliseconds longest = kLongestWait);
  // The first view is shown: the waiting work runs now, in the order it came.
  void shown();
  // Runs `work` once the first view is shown, at once when it already is.
  void after(std::function<void()> work);

 private:
  bool shown_ = false;
  std::vector<std::function<void()>> waiting_;
  UiTimer longest_;
};

}  // namespace pomizell::shell::gtk
