// The host's notifications that the server shows, by their server id, from the server's answer
// until they close, on the UI thread: each with its outcome still to report and the timer that
// closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "shell/gtk/ui_timer.h"
#include "shell/notification_server.h"

namespace pomizell::shell::gtk {

class OpenNotifications {
 public:
  void add(uint32_t id, std::function<void(ToastOutcome)> on_outcome, UiTimer close_timer);
  // The first outcome is reported; an activation leaves the notification open until it closes.
  void settle(uint32_t id, ToastOutcome outcome);
  // The one open longest; none when nothing is open.
  std::optional<uint32_t> oldest() const;
  // Forgets every one without reporting an outcome, and answers their ids.
  std::vector<uint32_t> take_all();
  // Forgets every one without reporting an outcome.
  void clear() { open_.clear(); }

 private:
  struct Open {
    uint64_t order = 0;                            // the oldest has the lowest
    std::function<void(ToastOutcome)> on_outcome;  // empty once its outcome was reported
    UiTimer close_timer;
  };

  std::map<uint32_t, Open> open_;
  uint64_t next_order_ = 0;
};

}  // namespace pomizell::shell::gtk
