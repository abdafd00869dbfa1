// The shows that wait for their Notify call, on the UI thread. One call is in flight at a time, in
// the order of the shows: a server asked for many at once makes every one of them, also those
// whose answers come after the program has quit, which nobody would close; so at a quit at most
// one notification is left that the program does not know. A show whose answer already went to
// its caller (its time ran out while it waited) is dropped: asked for later, it would appear after
// its caller was told that it did not.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "shell/gtk/notification_capabilities.h"
#include "shell/gtk/ui_timer.h"
#include "shell/notification_server.h"

namespace pomizell::shell::gtk {

// One show from the hand-over until its first answer, which comes once: from the server, or from
// the deadline.
class PendingShow {
 public:
  PendingShow(Toast toast, ToastCallbacks callbacks)
      : toast_(std::move(toast)), callbacks_(std::move(callbacks)) {}

  void set_deadline(UiTimer deadline) { deadline_ = std::move(deadline); }
  const Toast& toast() const { return toast_; }
  bool answered() const { return answered_; }
  std::function<void(ToastOutcome)> take_outcome() { return std::move(callbacks_.on_outcome); }
  void answer(ShowAnswer first);

 private:
  Toast toast_;
  ToastCallbacks callbacks_;
  bool answered_ = false;
  UiTimer deadline_;
};

struct WaitingNotify {
  std::shared_ptr<PendingShow> pending;
  Capabilities capabilities;  // of the server that is to show it
};

class NotifyQueue {
 public:
  void push(WaitingNotify waiting) { waiting_.push_back(std::move(waiting)); }
  // The next show still without an answer, when no call is in flight; the queue is busy with it
  // until finished().
  std::optional<WaitingNotify> start_next();
  void finished() { in_flight_ = false; }
  // Lets every waiting show go; their callbacks will not be called.
  void clear() { waiting_.clear(); }

 private:
  std::deque<WaitingNotify> waiting_;
  bool in_flight_ = false;
};

}  // namespace pomizell::shell::gtk
