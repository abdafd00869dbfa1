#include "shell/gtk/notification_facility.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "shell/arguments.h"
#include "shell/gtk/desktop_notification_server.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/notification_server_call.h"
#include "shell/toast_limits.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kActivatedEvent = "notification-activated";
constexpr const char* kClosedEvent = "notification-closed";
// A page's notification is answered within this long, like the host's own.
constexpr std::chrono::milliseconds kPageAnswerLimit{4000};

// Notifications of the page's web-notification object: the answer is the notification's number
// once the server has shown it; its click and its closing come back to that page as events.
void notify_from_page(DesktopNotificationServer& server, FacilityCall& call) {
  auto title = read_argument<std::string>(call.args, "shell:notification/notify", "title");
  if (!title) return call.responder->reject(title.error());
  auto body = read_optional_argument<std::string>(call.args, "shell:notification/notify", "body");
  if (!body) return call.responder->reject(body.error());

  static std::atomic<uint64_t> next_id{1};
  const uint64_t id = next_id++;
  std::weak_ptr<Window> page = call.caller;
  ToastCallbacks callbacks;
  callbacks.on_shown = [responder = call.responder, id](const ShowAnswer& shown) {
    switch (shown.kind) {
      case ShowAnswer::Kind::kShown:
        return responder->resolve(id);
      case ShowAnswer::Kind::kRefused:
        return responder->reject("알림을 표시하지 못했어요: " + shown.error);
      case ShowAnswer::Kind::kNoAnswer:
        return responder->reject(std::string("알림을 표시하지 못했어요: ") + kNoServerText);
    }
  };
  callbacks.on_outcome = [page, id](ToastOutcome outcome) {
    if (auto window = page.lock()) {
      (void)window->emit(outcome == ToastOutcome::kActivated ? kActivatedEvent : kClosedEvent, id);
    }
  };
  // The same limits as the host command; a page's longer texts are cut, as a notification of the
  // web would be.
  server.show(within_toast_limits(*title, body->value_or("")), std::move(callbacks),
              kPageAnswerLimit);
}

}  // namespace

void add_notification_facility(GtkShellApp& app, const AddFacilityCommand& add) {
  auto server = std::make_shared<DesktopNotificationServer>(
      app.context().config.identity.application_identifier);
  app.state().manage<NotificationServer>(server, "NotificationServer");
  app.on_loop_ended([server] { server->close_all_open(); });

  // On this desktop, permission is there whenever a notification server answers.
  auto permission = [server](FacilityCall& c) {
    server->when_available([responder = c.responder](bool answers) {
      responder->resolve(answers ? "granted" : "denied");
    });
  };
  add("notification/is_permission_granted", [server](FacilityCall& c) {
    server->when_available(
        [responder = c.responder](bool answers) { responder->resolve(answers); });
  });
  add("notification/request_permission", permission);
  add("notification/permission_state", permission);
  add("notification/notify", [server](FacilityCall& c) { notify_from_page(*server, c); });
}

}  // namespace pomizell::shell::gtk
