/*
 * Keeps the open notifications in a map by id, with a running number for their age, since ids need
 * not follow it.
 */
#include "shell/gtk/open_notifications.h"

#include <algorithm>
#include <utility>

namespace pomizell::shell::gtk {

void OpenNotifications::add(uint32_t id, std::function<void(ToastOutcome)> on_outcome,
                            UiTimer close_timer) {
  // An id already present is reused: it becomes the youngest, and its former callback is dropped
  // unreported.
  auto& open = open_[id];
  open.order = next_order_++;
  open.on_outcome = std::move(on_outcome);
  open.close_timer = std::move(close_timer);
}

void OpenNotifications::settle(uint32_t id, ToastOutcome outcome) {
  auto it = open_.find(id);
  if (it == open_.end()) return;
  // Moved out before the call, so an activation followed by a dismissal reports the activation
  // alone, and the callback survives the erasing of its entry.
  auto report = std::exchange(it->second.on_outcome, {});
  if (outcome == ToastOutcome::kDismissed) open_.erase(it);
  if (report) report(outcome);
}

std::optional<uint32_t> OpenNotifications::oldest() const {
  if (open_.empty()) return std::nullopt;
  return std::min_element(
             open_.begin(), open_.end(),
             [](const auto& a, const auto& b) { return a.second.order < b.second.order; })
      ->first;
}

std::vector<uint32_t> OpenNotifications::take_all() {
  std::vector<uint32_t> ids;
  for (const auto& entry : std::exchange(open_, {})) ids.push_back(entry.first);
  return ids;
}

}  // namespace pomizell::shell::gtk
