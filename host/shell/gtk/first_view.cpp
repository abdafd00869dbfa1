#include "shell/gtk/first_view.h"

#include <utility>

namespace pomizell::shell::gtk {

void FirstView::wait(std::chrono::milliseconds longest) {
  if (!shown_) longest_ = UiTimer(longest, [this] { shown(); });
}

void FirstView::shown() {
  if (shown_) return;
  shown_ = true;
  longest_.cancel();
  // Work that asks for more work here has it run at once.
  for (auto& work : std::exchange(waiting_, {})) work();
}

void FirstView::after(std::function<void()> work) {
  if (shown_) {
    work();
  } else {
    waiting_.push_back(std::move(work));
  }
}

}  // namespace pomizell::shell::gtk
