/*
 * Turns a page's request into a toast with two callbacks: one settles the page's responder, the
 * other waits for the user's reaction. They are independent, so an activation is still handled
 * after the page got its answer. Both run after send_desktop_notification has returned, so they
 * share the responder and copy the alert id, while the application is held by reference.
 */
#include "notifications/desktop_notification.h"

#include <atomic>
#include <functional>

#include "layout/main_window.h"

namespace pomizell::notifications {
namespace {

void answer_page(shell::Responder& responder, const shell::ShowAnswer& answer) {
  switch (answer.kind) {
    case shell::ShowAnswer::Kind::kShown:
      return responder.resolve(nullptr);
    case shell::ShowAnswer::Kind::kRefused:
      return responder.reject(kShowFailedPrefix + answer.error);
    case shell::ShowAnswer::Kind::kNoAnswer:
      return responder.reject(kNoAnswerText);
  }
}

// The callback, called at most once whatever the service does: only the first call counts.
template <class Arg>
std::function<void(Arg)> first_only(std::function<void(Arg)> callback) {
  // A std::function may be copied, so the flag sits behind a shared pointer and every copy sees
  // the same one. exchange returns the old value, so of two threads calling at once just one reads
  // false and goes on.
  return [callback = std::move(callback),
          called = std::make_shared<std::atomic<bool>>(false)](Arg arg) {
    if (!called->exchange(true)) callback(std::move(arg));
  };
}

}  // namespace

void send_desktop_notification(shell::App& app, shell::NotificationServer* server,
                               DesktopNotificationRequest request,
                               std::shared_ptr<shell::Responder> responder,
                               std::chrono::milliseconds first_answer_wait) {
  // Checked before the server, so a bad request gets the check's text even when there is no
  // service.
  if (Status checked = check_notification_request(request); !checked) {
    return responder->reject(checked.error());
  }
  if (!server) return responder->reject(kShowFailedPrefix + std::string(kNoServiceText));
  shell::ToastCallbacks callbacks;
  callbacks.on_shown = first_only<shell::ShowAnswer>(
      [responder](shell::ShowAnswer answer) { answer_page(*responder, answer); });
  // Also after the page stopped waiting: a notification shown late still leads to its alert.
  callbacks.on_outcome = first_only<shell::ToastOutcome>(
      [&app, alert_id = request.alert_id](shell::ToastOutcome outcome) {
        if (outcome == shell::ToastOutcome::kActivated) on_notification_activated(app, alert_id);
      });
  server->show({std::move(request.title), std::move(request.body)}, std::move(callbacks),
               first_answer_wait);
}

void on_notification_activated(shell::App& app, const std::string& alert_id) {
  // Done before the event is sent, so the window comes up even if emitting throws.
  layout::show_main_window(app);
  try {
    app.emit_all(kNotificationClickedEvent, alert_id);
  } catch (...) {
    // Nobody is waiting for the notification any more.
  }
}

}  // namespace pomizell::notifications
