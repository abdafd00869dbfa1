#include "notifications/desktop_notification.h"

#include "common/named_thread.h"
#include "layout/main_window.h"

namespace pomizell::notifications {
namespace {

void answer(shell::Responder& responder, const Status& status) {
  if (status) {
    responder.resolve(nullptr);
  } else {
    responder.reject(status.error());
  }
}

// The service's callbacks own the sending ends; once the service lets a callback go uncalled, its
// channel closes and the thread stops waiting for it.
shell::ToastCallbacks report_to(FirstMessage::Sender shown, OutcomeChannel::Sender outcome) {
  auto shown_end = std::make_shared<FirstMessage::Sender>(std::move(shown));
  auto outcome_end = std::make_shared<OutcomeChannel::Sender>(std::move(outcome));
  shell::ToastCallbacks callbacks;
  callbacks.on_shown = [shown_end](Status status) {
    if (!status) status = fail(kShowFailedPrefix + status.error());
    (void)shown_end->send(std::move(status));
  };
  callbacks.on_outcome = [outcome_end](shell::ToastOutcome result) {
    (void)outcome_end->send(result);
  };
  return callbacks;
}

}  // namespace

void send_desktop_notification(shell::App& app, shell::NotificationServer* server,
                               DesktopNotificationRequest request,
                               std::shared_ptr<shell::Responder> responder,
                               std::chrono::milliseconds first_message_wait) {
  if (Status checked = check_notification_request(request); !checked) {
    return responder->reject(checked.error());
  }
  if (!server) return responder->reject(kShowFailedPrefix + std::string(kNoServiceText));
  bool started = spawn_named_thread(
      kNotificationThreadName,
      [&app, server, request = std::move(request), responder, first_message_wait] {
        show_desktop_notification(app, *server, request, responder, first_message_wait);
      });
  if (!started) responder->reject(kThreadNotStartedText);
}

void show_desktop_notification(shell::App& app, shell::NotificationServer& server,
                               const DesktopNotificationRequest& request,
                               const std::shared_ptr<shell::Responder>& responder,
                               std::chrono::milliseconds first_message_wait) {
  auto [shown_sender, shown] = FirstMessage::open();
  auto [outcome_sender, outcome] = OutcomeChannel::open();
  server.show({request.title, request.body},
              report_to(std::move(shown_sender), std::move(outcome_sender)));

  Received<Status> first = shown.receive_for(first_message_wait);
  if (first.end != ReceiveEnd::kReceived) {
    responder->reject(kNoAnswerText);
  } else {
    answer(*responder, *first.value);
    if (!*first.value) return;
  }
  // Also after the page stopped waiting: a notification shown late still leads to its alert.
  wait_notification_response(app, outcome, request.alert_id);
}

void wait_notification_response(shell::App& app, OutcomeChannel::Receiver& outcome,
                                const std::string& alert_id) {
  Received<shell::ToastOutcome> first = outcome.receive();
  if (first.end == ReceiveEnd::kReceived && *first.value == shell::ToastOutcome::kActivated) {
    on_notification_activated(app, alert_id);
  }
}

void on_notification_activated(shell::App& app, const std::string& alert_id) {
  layout::show_main_window(app);
  try {
    app.emit_all(kNotificationClickedEvent, alert_id);
  } catch (...) {
    // Nobody is waiting for the notification any more.
  }
}

}  // namespace pomizell::notifications
