#include "shell/gtk/notification_facility.h"

#include <libnotify/notify.h>

#include <atomic>
#include <memory>
#include <string_view>

#include "shell/arguments.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/ui_thread.h"

namespace pomizell::shell::gtk {
namespace {

// The freedesktop protocol names a notification's activation "default".
constexpr const char* kDefaultAction = "default";
constexpr const char* kDefaultActionLabel = "열기";
// Short, like a desktop's standard notification.
constexpr int kDisplayMilliseconds = 7000;

constexpr const char* kActivatedEvent = "notification-activated";
constexpr const char* kClosedEvent = "notification-closed";

struct GListStringsDeleter {
  void operator()(GList* list) const { g_list_free_full(list, g_free); }
};

bool server_offers_actions() {
  std::unique_ptr<GList, GListStringsDeleter> caps(notify_get_server_caps());
  for (GList* item = caps.get(); item; item = item->next) {
    if (std::string_view(static_cast<const char*>(item->data)) == "actions") return true;
  }
  return false;
}

// One shown notification, owned by the UI thread from its show until its first outcome.
struct ShownToast {
  GObjectPtr<NotifyNotification> notification;
  std::function<void(ToastOutcome)> on_outcome;
  gulong closed_handler = 0;
  bool settled = false;
};

// Reports the first outcome, then lets the notification and its callbacks go once libnotify has
// finished with the signal that brought it.
void settle(ShownToast* shown, ToastOutcome outcome) {
  if (shown->settled) return;
  shown->settled = true;
  auto report = std::move(shown->on_outcome);
  if (report) report(outcome);
  UiThread::post([shown] {
    notify_notification_clear_actions(shown->notification.get());
    g_signal_handler_disconnect(shown->notification.get(), shown->closed_handler);
    delete shown;
  });
}

void on_action(NotifyNotification*, char*, gpointer data) {
  settle(static_cast<ShownToast*>(data), ToastOutcome::kActivated);
}

void on_closed(NotifyNotification*, gpointer data) {
  settle(static_cast<ShownToast*>(data), ToastOutcome::kDismissed);
}

GObjectPtr<NotifyNotification> silent_notification(const Toast& toast,
                                                   const std::string& application_identifier) {
  auto notification = GObjectPtr<NotifyNotification>::adopt(
      notify_notification_new(toast.title.c_str(), toast.body.c_str(), nullptr));
  notify_notification_set_timeout(notification.get(), kDisplayMilliseconds);
  notify_notification_set_urgency(notification.get(), NOTIFY_URGENCY_NORMAL);
  notify_notification_set_hint(notification.get(), "suppress-sound", g_variant_new_boolean(TRUE));
  notify_notification_set_hint(notification.get(), "desktop-entry",
                               g_variant_new_string(application_identifier.c_str()));
  return notification;
}

}  // namespace

LibnotifyServer::LibnotifyServer(std::string application_identifier)
    : application_identifier_(std::move(application_identifier)) {
  if (!notify_is_initted()) notify_init(application_identifier_.c_str());
}

void LibnotifyServer::show(const Toast& toast, ToastCallbacks callbacks) {
  UiThread::post([this, toast, callbacks = std::move(callbacks)]() mutable {
    show_on_ui(toast, std::move(callbacks));
  });
}

void LibnotifyServer::show_on_ui(const Toast& toast, ToastCallbacks callbacks) {
  auto* shown = new ShownToast{silent_notification(toast, application_identifier_),
                               std::move(callbacks.on_outcome)};
  NotifyNotification* notification = shown->notification.get();
  // Without actions on the server a click cannot be told apart; the notification still shows,
  // and its closing still counts as dismissal.
  if (server_offers_actions()) {
    notify_notification_add_action(notification, kDefaultAction, kDefaultActionLabel, on_action,
                                   shown, nullptr);
  }
  shown->closed_handler = g_signal_connect(notification, "closed", G_CALLBACK(on_closed), shown);

  GError* raw = nullptr;
  if (!notify_notification_show(notification, &raw)) {
    GErrorPtr error(raw);
    g_signal_handler_disconnect(notification, shown->closed_handler);
    delete shown;  // the outcome callback goes uncalled: no outcome will come
    callbacks.on_shown(fail(error ? error->message : "알림 서버가 응답하지 않아요."));
    return;
  }
  callbacks.on_shown({});
}

bool LibnotifyServer::available() {
  try {
    return UiThread::run([] {
      char* name = nullptr;
      if (!notify_get_server_info(&name, nullptr, nullptr, nullptr)) return false;
      g_free(name);
      return true;
    });
  } catch (const std::future_error&) {
    return false;
  }
}

namespace {

// Notifications of the page's web-notification object: the answer is the notification's number
// once the server has shown it; its click and its closing come back to that page as events.
void notify_from_page(LibnotifyServer& server, FacilityCall& call) {
  auto title = read_argument<std::string>(call.args, "shell:notification/notify", "title");
  if (!title) return call.responder->reject(title.error());
  auto body = read_optional_argument<std::string>(call.args, "shell:notification/notify", "body");
  if (!body) return call.responder->reject(body.error());

  static std::atomic<uint64_t> next_id{1};
  const uint64_t id = next_id++;
  std::weak_ptr<Window> page = call.window.shared_from_this();
  ToastCallbacks callbacks;
  callbacks.on_shown = [responder = call.responder, id](Status shown) {
    if (shown) {
      responder->resolve(id);
    } else {
      responder->reject("알림을 표시하지 못했어요: " + shown.error());
    }
  };
  callbacks.on_outcome = [page, id](ToastOutcome outcome) {
    if (auto window = page.lock()) {
      (void)window->emit(outcome == ToastOutcome::kActivated ? kActivatedEvent : kClosedEvent, id);
    }
  };
  server.show({std::move(*title), body->value_or("")}, std::move(callbacks));
}

}  // namespace

void add_notification_facility(GtkShellApp& app, const AddFacilityCommand& add) {
  auto server =
      std::make_shared<LibnotifyServer>(app.context().config.identity.application_identifier);
  app.state().manage<NotificationServer>(server, "NotificationServer");

  // On this desktop, permission is there whenever a notification server answers.
  auto permission = [server] { return server->available() ? "granted" : "denied"; };
  add("notification/is_permission_granted",
      [server](FacilityCall& c) { c.responder->resolve(server->available()); });
  add("notification/request_permission",
      [permission](FacilityCall& c) { c.responder->resolve(permission()); });
  add("notification/permission_state",
      [permission](FacilityCall& c) { c.responder->resolve(permission()); });
  add("notification/notify", [server](FacilityCall& c) { notify_from_page(*server, c); });
}

}  // namespace pomizell::shell::gtk
