// The desktop's notification service as the host sees it: one silent, short notification with a
// title and a body, its first answer reported once, then its first outcome. The GTK backend speaks
// the freedesktop notification protocol; tests use a fake.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace pomizell::shell {

struct Toast {
  std::string title;  // the first line, shown as given
  std::string body;   // may be empty; plain text
};

// What a show came to first.
struct ShowAnswer {
  enum class Kind {
    kShown,     // the service shows it
    kRefused,   // the service said no; `error` holds its own text
    kNoAnswer,  // no answer within the time the show was given; it may still appear later
  };
  Kind kind = Kind::kNoAnswer;
  std::string error;
};

enum class ToastOutcome {
  kActivated,  // the user clicked the notification
  kDismissed,  // closed by the user, expired, withdrawn, or closed by the host to make room
};

// Both callbacks may be called from any thread. on_shown is called once, within the time the show
// was given. on_outcome is called at most once, after the service has shown the notification
// (also when that came after the answer time). A callback that is destroyed without having been
// called will never be called: the service let it go.
struct ToastCallbacks {
  std::function<void(ShowAnswer)> on_shown;
  std::function<void(ToastOutcome)> on_outcome;
};

class NotificationServer {
 public:
  virtual ~NotificationServer() = default;

  // Hands the notification to the service without waiting for it; on_shown comes within
  // `answer_within`.
  virtual void show(const Toast& toast, ToastCallbacks callbacks,
                    std::chrono::milliseconds answer_within) = 0;
  // Whether the desktop has a notification service that answers now.
  virtual bool available() = 0;
  // On the UI thread, as the program quits or restarts: closes the host's notifications that are
  // still open, whose clicks nobody would hear any more.
  virtual void close_all_open() {}
};

}  // namespace pomizell::shell
