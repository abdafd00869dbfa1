/*
 * Passes a show's first answer to its caller, and skips shows answered while they waited.
 */
#include "shell/gtk/notify_queue.h"

#include <utility>

namespace pomizell::shell::gtk {

void PendingShow::answer(ShowAnswer first) {
  if (answered_) return;
  // Set before the callback runs, so that an answer given from within it is ignored.
  answered_ = true;
  deadline_.cancel();
  callbacks_.on_shown(std::move(first));
}

std::optional<WaitingNotify> NotifyQueue::start_next() {
  if (in_flight_) return std::nullopt;
  while (!waiting_.empty()) {
    WaitingNotify next = std::move(waiting_.front());
    waiting_.pop_front();
    if (next.pending->answered()) continue;
    in_flight_ = true;
    return next;
  }
  return std::nullopt;
}

}  // namespace pomizell::shell::gtk
