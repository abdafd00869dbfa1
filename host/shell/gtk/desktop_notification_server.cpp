#include "shell/gtk/desktop_notification_server.h"

#include <gio/gio.h>

#include <optional>
#include <string_view>
#include <utility>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/notification_capabilities.h"
#include "shell/gtk/notification_server_call.h"
#include "shell/gtk/notification_server_owner.h"
#include "shell/gtk/notify_parameters.h"
#include "shell/gtk/notify_queue.h"
#include "shell/gtk/open_notifications.h"
#include "shell/gtk/session_bus.h"
#include "shell/gtk/ui_thread.h"
#include "shell/gtk/ui_timer.h"

namespace pomizell::shell::gtk {
namespace {

// A server that keeps notifications past the expiry asked for (a history that only the user
// clears) would fill up with them, for every program: the host closes its own a little later.
constexpr std::chrono::milliseconds kCloseAfter = kDisplayTime + std::chrono::seconds(3);
// What a full server answers to Notify.
constexpr const char* kMaxNotificationsError =
    "org.freedesktop.Notifications.MaxNotificationsExceeded";

bool is_max_notifications_error(const GError* error) {
  if (!error || !g_dbus_error_is_remote_error(error)) return false;
  GCharPtr name(g_dbus_error_get_remote_error(error));
  return name && std::string_view(name.get()) == kMaxNotificationsError;
}

}  // namespace

// The bus side of the facility, on the UI thread only. Calls in flight hold it weakly, so an
// answer that comes after it is gone does nothing.
class FreedesktopNotifications : public std::enable_shared_from_this<FreedesktopNotifications> {
 public:
  FreedesktopNotifications(std::string application_identifier, std::chrono::milliseconds limit)
      : application_identifier_(std::move(application_identifier)),
        limit_ms_(static_cast<int>(limit.count())),
        cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {}

  ~FreedesktopNotifications() {
    g_cancellable_cancel(cancellable_.get());
    if (!bus_) return;
    if (action_signal_) g_dbus_connection_signal_unsubscribe(bus_.get(), action_signal_);
    if (closed_signal_) g_dbus_connection_signal_unsubscribe(bus_.get(), closed_signal_);
  }

  // Connects to the session bus (local, no server call) and follows the server's name owner.
  void start() {
    bus_ = session_bus();
    if (!bus_) return;
    owner_.emplace(bus_.get(), [this] { owner_changed(); });
    action_signal_ = subscribe("ActionInvoked", on_action_invoked);
    closed_signal_ = subscribe("NotificationClosed", on_notification_closed);
  }

  bool capabilities_known() const { return capabilities_.known() != nullptr; }

  // Answers with the server's capabilities, fetched once per name owner, or the call's error.
  void with_capabilities(NotificationCapabilities::Answer answer) {
    if (const Capabilities* known = capabilities_.known()) return answer(*known);
    if (!bus_) return answer(fail(kNoServerText));
    if (!capabilities_.wait(std::move(answer))) return;
    call("GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"), limit_ms_,
         [](FreedesktopNotifications& self, const ServerReply& reply) {
           self.capabilities_.answered(reply, self.owner_->current());
         });
  }

  // Asks for every open notification to be closed without waiting for answers, and hands the
  // requests to the bus before it returns. Their outcomes will not be reported.
  void close_all_open() {
    queue_.clear();
    if (!bus_) return;
    for (uint32_t id : open_.take_all()) {
      g_dbus_connection_call(bus_.get(), kNotificationServerName, kNotificationServerPath,
                             kNotificationServerInterface, "CloseNotification",
                             g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                             nullptr, nullptr);
    }
    g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  }

  void show(const Toast& toast, ToastCallbacks callbacks, std::chrono::milliseconds answer_within) {
    auto pending = std::make_shared<PendingShow>(toast, std::move(callbacks));
    pending->set_deadline(UiTimer(answer_within, [weak = std::weak_ptr(pending)] {
      if (auto show = weak.lock()) show->answer({ShowAnswer::Kind::kNoAnswer, {}});
    }));
    with_capabilities([weak = weak_from_this(), pending](auto capabilities) {
      auto self = weak.lock();
      if (!self) return;
      if (!capabilities) return pending->answer({ShowAnswer::Kind::kRefused, capabilities.error()});
      self->queue_.push({pending, *capabilities});
      self->notify_next();
    });
  }

 private:
  using Reply = std::function<void(FreedesktopNotifications&, const ServerReply&)>;

  guint subscribe(const char* signal, GDBusSignalCallback callback) {
    auto* self = new std::weak_ptr<FreedesktopNotifications>(weak_from_this());
    return g_dbus_connection_signal_subscribe(
        bus_.get(), kNotificationServerName, kNotificationServerInterface, signal,
        kNotificationServerPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, callback, self,
        [](gpointer data) { delete static_cast<std::weak_ptr<FreedesktopNotifications>*>(data); });
  }

  // Every server call is asynchronous and cancelled when the facility ends.
  void call(const char* method, GVariant* parameters, const GVariantType* reply_type, int limit_ms,
            Reply reply) {
    call_notification_server(
        bus_.get(), cancellable_.get(), method, parameters, reply_type, limit_ms,
        [weak = weak_from_this(), reply = std::move(reply)](ServerReply answer) {
          if (auto self = weak.lock()) reply(*self, answer);
        });
  }

  void notify_next() {
    if (auto next = queue_.start_next()) notify(next->pending, next->capabilities, true);
  }

  void notify_finished() {
    queue_.finished();
    notify_next();
  }

  // A full server gets room once: the host closes its own oldest notification and asks again,
  // unless the show's answer went out meanwhile. The next waiting show is asked for once this one
  // has its answer.
  void notify(const std::shared_ptr<PendingShow>& pending, const Capabilities& capabilities,
              bool may_make_room) {
    call("Notify", notify_parameters(application_identifier_, pending->toast(), capabilities),
         G_VARIANT_TYPE("(u)"), kUntilTheServerAnswers,
         [pending, capabilities, may_make_room](FreedesktopNotifications& self,
                                                const ServerReply& reply) {
           if (reply.values) {
             self.opened(*pending, reply);
             return self.notify_finished();
           }
           if (may_make_room && is_max_notifications_error(reply.error.get()) &&
               self.close_oldest([weak = self.weak_from_this(), pending, capabilities] {
                 auto again = weak.lock();
                 if (!again) return;
                 if (pending->answered()) return again->notify_finished();
                 again->notify(pending, capabilities, false);
               })) {
             return;
           }
           pending->answer({ShowAnswer::Kind::kRefused, error_text(reply.error.get())});
           self.notify_finished();
         });
  }

  // Also when the show's answer went out before: the notification is there, its click still
  // counts, and the host closes it like the others. One shown by a server that went away
  // meanwhile reports nothing: its outcome callback goes.
  void opened(PendingShow& pending, const ServerReply& reply) {
    uint32_t id = 0;
    g_variant_get(reply.values.get(), "(u)", &id);
    if (reply.sender == owner_->current()) {
      open_.add(id, pending.take_outcome(), UiTimer(kCloseAfter, [weak = weak_from_this(), id] {
                  if (auto self = weak.lock()) self->close(id, [] {});
                }));
    }
    pending.answer({ShowAnswer::Kind::kShown, {}});
  }

  // Closes the host's oldest open notification, then runs `then`; false when none is open.
  bool close_oldest(std::function<void()> then) {
    auto oldest = open_.oldest();
    if (!oldest) return false;
    close(*oldest, std::move(then));
    return true;
  }

  // Asks the server to close one of the host's notifications; its wait ends here, whatever the
  // server answers, and `then` runs once the server has answered.
  void close(uint32_t id, std::function<void()> then) {
    open_.settle(id, ToastOutcome::kDismissed);
    call("CloseNotification", g_variant_new("(u)", id), nullptr, limit_ms_,
         [then = std::move(then)](FreedesktopNotifications&, const ServerReply&) { then(); });
  }

  // A new server, or none: what the old one said no longer holds, and its notifications will
  // report nothing more.
  void owner_changed() {
    capabilities_.forget();
    open_.clear();
  }

  static std::shared_ptr<FreedesktopNotifications> from(gpointer data) {
    return static_cast<std::weak_ptr<FreedesktopNotifications>*>(data)->lock();
  }

  static void on_action_invoked(GDBusConnection*, const char*, const char*, const char*,
                                const char*, GVariant* parameters, gpointer data) {
    auto self = from(data);
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    uint32_t id = 0;
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    if (std::string_view(action) == kDefaultAction)
      self->open_.settle(id, ToastOutcome::kActivated);
  }

  static void on_notification_closed(GDBusConnection*, const char*, const char*, const char*,
                                     const char*, GVariant* parameters, gpointer data) {
    auto self = from(data);
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
    uint32_t id = 0;
    uint32_t reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    self->open_.settle(id, ToastOutcome::kDismissed);
  }

  const std::string application_identifier_;
  const int limit_ms_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> bus_;
  std::optional<NotificationServerOwner> owner_;
  guint action_signal_ = 0;
  guint closed_signal_ = 0;
  NotificationCapabilities capabilities_;
  OpenNotifications open_;
  NotifyQueue queue_;
};

DesktopNotificationServer::DesktopNotificationServer(std::string application_identifier,
                                                     std::chrono::milliseconds call_limit)
    : bus_side_(std::make_shared<FreedesktopNotifications>(std::move(application_identifier),
                                                           call_limit)) {
  bus_side_->start();
}

DesktopNotificationServer::~DesktopNotificationServer() {
  // The bus side is let go on the UI thread, where its calls and signals end.
  if (UiThread::is_current()) return;
  UiThread::post([bus_side = std::move(bus_side_)] {});
}

void DesktopNotificationServer::show(const Toast& toast, ToastCallbacks callbacks,
                                     std::chrono::milliseconds answer_within) {
  UiThread::post([weak = std::weak_ptr(bus_side_), toast, callbacks = std::move(callbacks),
                  answer_within]() mutable {
    if (auto bus_side = weak.lock()) bus_side->show(toast, std::move(callbacks), answer_within);
  });
}

bool DesktopNotificationServer::available() {
  if (!UiThread::is_current()) return false;
  return bus_side_->capabilities_known();
}

void DesktopNotificationServer::when_available(std::function<void(bool)> answer) {
  UiThread::post([weak = std::weak_ptr(bus_side_), answer = std::move(answer)]() mutable {
    auto bus_side = weak.lock();
    if (!bus_side) return answer(false);
    bus_side->with_capabilities([answer = std::move(answer)](auto capabilities) {
      answer(static_cast<bool>(capabilities));
    });
  });
}

void DesktopNotificationServer::close_all_open() { bus_side_->close_all_open(); }

}  // namespace pomizell::shell::gtk
