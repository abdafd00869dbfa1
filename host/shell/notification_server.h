// The desktop's notification service as the host sees it: one silent, short notification with a
// title and a body, its showing reported once, then its first outcome. The GTK backend speaks the
// freedesktop notification protocol; tests use a fake.
#pragma once

#include <functional>
#include <string>

#include "common/result.h"

namespace pomizell::shell {

struct Toast {
  std::string title;  // the first line, shown as given
  std::string body;   // may be empty
};

enum class ToastOutcome {
  kActivated,  // the user clicked the notification
  kDismissed,  // closed by the user, expired, or withdrawn
};

// Both callbacks may be called from any thread. on_shown is called once, with success or the
// service's own error text. on_outcome is called at most once, after a successful show. A callback
// that is destroyed without having been called will never be called: the service let it go.
struct ToastCallbacks {
  std::function<void(Status)> on_shown;
  std::function<void(ToastOutcome)> on_outcome;
};

class NotificationServer {
 public:
  virtual ~NotificationServer() = default;

  // Hands the notification to the service without waiting for it.
  virtual void show(const Toast& toast, ToastCallbacks callbacks) = 0;
  // Whether the desktop has a notification service that answers now.
  virtual bool available() = 0;
};

}  // namespace pomizell::shell
