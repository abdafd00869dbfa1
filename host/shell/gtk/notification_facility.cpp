#include "shell/gtk/notification_facility.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/arguments.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/session_bus.h"
#include "shell/gtk/ui_thread.h"
#include "shell/gtk/ui_timer.h"
#include "shell/toast_limits.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";

// The freedesktop protocol names a notification's activation "default".
constexpr const char* kDefaultAction = "default";
constexpr const char* kDefaultActionLabel = "열기";
// Short, like a desktop's standard notification.
constexpr std::chrono::milliseconds kDisplayTime{7000};
// A server that keeps notifications past the expiry asked for (a history that only the user
// clears) would fill up with them, for every program: the host closes its own a little later.
constexpr std::chrono::milliseconds kCloseAfter = kDisplayTime + std::chrono::seconds(3);
// What a full server answers to Notify.
constexpr const char* kMaxNotificationsError =
    "org.freedesktop.Notifications.MaxNotificationsExceeded";
constexpr unsigned char kNormalUrgency = 1;

constexpr const char* kActivatedEvent = "notification-activated";
constexpr const char* kClosedEvent = "notification-closed";
constexpr const char* kNoServerText = "알림 서버가 응답하지 않아요.";
// A page's notification is answered within this long, like the host's own.
constexpr std::chrono::milliseconds kPageAnswerLimit{4000};

std::string error_text(GError* error) { return error ? error->message : kNoServerText; }

bool is_max_notifications_error(GError* error) {
  if (!error || !g_dbus_error_is_remote_error(error)) return false;
  GCharPtr name(g_dbus_error_get_remote_error(error));
  return name && std::string_view(name.get()) == kMaxNotificationsError;
}

bool has_capability(const std::vector<std::string>& capabilities, std::string_view name) {
  return std::find(capabilities.begin(), capabilities.end(), name) != capabilities.end();
}

// The body as plain text for a server that reads markup in it.
std::string escape_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// One show from the hand-over until its first answer, which comes once: from the server, or from
// the deadline.
class PendingShow {
 public:
  PendingShow(Toast toast, ToastCallbacks callbacks)
      : toast_(std::move(toast)), callbacks_(std::move(callbacks)) {}

  void set_deadline(UiTimer deadline) { deadline_ = std::move(deadline); }
  const Toast& toast() const { return toast_; }
  std::function<void(ToastOutcome)> take_outcome() { return std::move(callbacks_.on_outcome); }

  void answer(ShowAnswer first) {
    if (answered_) return;
    answered_ = true;
    deadline_.cancel();
    callbacks_.on_shown(std::move(first));
  }

 private:
  Toast toast_;
  ToastCallbacks callbacks_;
  bool answered_ = false;
  UiTimer deadline_;
};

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
    if (watch_) g_bus_unwatch_name(watch_);
    if (action_signal_) g_dbus_connection_signal_unsubscribe(bus_.get(), action_signal_);
    if (closed_signal_) g_dbus_connection_signal_unsubscribe(bus_.get(), closed_signal_);
  }

  // Connects to the session bus (local, no server call) and follows the server's name owner.
  void start() {
    bus_ = session_bus();
    if (!bus_) return;
    auto* self = new std::weak_ptr<FreedesktopNotifications>(weak_from_this());
    watch_ = g_bus_watch_name_on_connection(
        bus_.get(), kServerName, G_BUS_NAME_WATCHER_FLAGS_NONE, on_owner_appeared,
        on_owner_vanished, self,
        [](gpointer data) { delete static_cast<std::weak_ptr<FreedesktopNotifications>*>(data); });
    action_signal_ = subscribe("ActionInvoked", on_action_invoked);
    closed_signal_ = subscribe("NotificationClosed", on_notification_closed);
  }

  bool capabilities_known() const { return capabilities_.has_value(); }

  // Answers with the server's capabilities, fetched once per name owner, or the call's error.
  void with_capabilities(std::function<void(Result<std::vector<std::string>>)> answer) {
    if (capabilities_) return answer(*capabilities_);
    if (!bus_) return answer(fail(kNoServerText));
    waiting_for_capabilities_.push_back(std::move(answer));
    if (waiting_for_capabilities_.size() > 1) return;
    call("GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
         [owner = owner_generation_](FreedesktopNotifications& self, GVariant* reply,
                                     GError* error) {
           self.capabilities_arrived(owner, reply, error);
         });
  }

  // Asks for every open notification to be closed without waiting for answers, and hands the
  // requests to the bus before it returns. Their outcomes will not be reported.
  void close_all_open() {
    waiting_notifies_.clear();
    if (!bus_) return;
    for (const auto& entry : std::exchange(open_, {})) {
      g_dbus_connection_call(bus_.get(), kServerName, kServerPath, kServerInterface,
                             "CloseNotification", g_variant_new("(u)", entry.first), nullptr,
                             G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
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
      self->waiting_notifies_.push_back({pending, *capabilities});
      if (!self->notify_in_flight_) self->notify_next();
    });
  }

 private:
  using Reply = std::function<void(FreedesktopNotifications&, GVariant*, GError*)>;

  struct WaitingNotify {
    std::shared_ptr<PendingShow> pending;
    std::vector<std::string> capabilities;
  };

  struct PendingCall {
    std::weak_ptr<FreedesktopNotifications> owner;
    Reply reply;
  };

  // One of the host's notifications that the server shows, from its answer until it is closed.
  struct Open {
    uint64_t order = 0;                            // the oldest has the lowest
    std::function<void(ToastOutcome)> on_outcome;  // empty once its outcome was reported
    UiTimer close_timer;
  };

  guint subscribe(const char* signal, GDBusSignalCallback callback) {
    auto* self = new std::weak_ptr<FreedesktopNotifications>(weak_from_this());
    return g_dbus_connection_signal_subscribe(
        bus_.get(), kServerName, kServerInterface, signal, kServerPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, callback, self,
        [](gpointer data) { delete static_cast<std::weak_ptr<FreedesktopNotifications>*>(data); });
  }

  // Every server call: asynchronous, with the short limit, cancelled when the facility ends.
  void call(const char* method, GVariant* parameters, const GVariantType* reply_type, Reply reply) {
    auto* pending = new PendingCall{weak_from_this(), std::move(reply)};
    g_dbus_connection_call(
        bus_.get(), kServerName, kServerPath, kServerInterface, method, parameters, reply_type,
        G_DBUS_CALL_FLAGS_NONE, limit_ms_, cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
          GError* raw = nullptr;
          GVariantPtr value = GVariantPtr::adopt(
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
          GErrorPtr error(raw);
          auto self = call->owner.lock();
          if (self) call->reply(*self, value.get(), error.get());
        },
        pending);
  }

  void capabilities_arrived(uint64_t owner, GVariant* reply, GError* error) {
    Result<std::vector<std::string>> answer = fail(error_text(error));
    if (reply) {
      std::vector<std::string> names;
      GVariantIter* raw_iter = nullptr;
      const char* name = nullptr;
      g_variant_get(reply, "(as)", &raw_iter);
      GVariantIterPtr iter(raw_iter);
      while (g_variant_iter_next(iter.get(), "&s", &name)) names.emplace_back(name);
      // An answer from a server that has since been replaced is used once, not kept.
      if (owner == owner_generation_) capabilities_ = names;
      answer = std::move(names);
    }
    auto waiting = std::exchange(waiting_for_capabilities_, {});
    for (auto& waiter : waiting) waiter(answer);
  }

  GVariant* notify_parameters(const Toast& toast,
                              const std::vector<std::string>& capabilities) const {
    // Without actions on the server a click cannot be told apart; the notification still shows,
    // and its closing still counts as dismissal.
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (has_capability(capabilities, "actions")) {
      g_variant_builder_add(&actions, "s", kDefaultAction);
      g_variant_builder_add(&actions, "s", kDefaultActionLabel);
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(kNormalUrgency));
    g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(application_identifier_.c_str()));
    // The summary is plain text by the protocol; the body only where the server does not read
    // markup in it.
    const std::string body =
        has_capability(capabilities, "body-markup") ? escape_markup(toast.body) : toast.body;
    const char* app = application_identifier_.c_str();
    return g_variant_new("(susssasa{sv}i)", app, 0u, app, toast.title.c_str(), body.c_str(),
                         &actions, &hints, static_cast<int>(kDisplayTime.count()));
  }

  // One Notify call at a time, in the order of the shows. A server asked for many at once makes
  // every one of them, also those whose answers come after the program has quit: nobody would
  // close those, and a server that shows one bubble at a time would show them one after another
  // long after. So at a quit at most one notification is left that the program does not know.
  void notify_next() {
    notify_in_flight_ = !waiting_notifies_.empty();
    if (!notify_in_flight_) return;
    WaitingNotify next = std::move(waiting_notifies_.front());
    waiting_notifies_.pop_front();
    notify(next.pending, next.capabilities, /*may_make_room=*/true);
  }

  // A full server gets room once: the host closes its own oldest notification and asks again.
  // The next waiting show is asked for once this one has its answer.
  void notify(const std::shared_ptr<PendingShow>& pending,
              const std::vector<std::string>& capabilities, bool may_make_room) {
    call("Notify", notify_parameters(pending->toast(), capabilities), G_VARIANT_TYPE("(u)"),
         [pending, capabilities, may_make_room, owner = owner_generation_](
             FreedesktopNotifications& self, GVariant* reply, GError* error) {
           if (reply) {
             self.opened(*pending, reply, owner);
             return self.notify_next();
           }
           if (may_make_room && is_max_notifications_error(error) &&
               self.close_oldest([weak = self.weak_from_this(), pending, capabilities] {
                 if (auto again = weak.lock()) again->notify(pending, capabilities, false);
               })) {
             return;
           }
           pending->answer({ShowAnswer::Kind::kRefused, error_text(error)});
           self.notify_next();
         });
  }

  void opened(PendingShow& pending, GVariant* reply, uint64_t owner) {
    uint32_t id = 0;
    g_variant_get(reply, "(u)", &id);
    // A server that went away meanwhile sends no outcome: the outcome callback goes.
    if (owner == owner_generation_) {
      auto& open = open_[id];
      open.order = next_order_++;
      open.on_outcome = pending.take_outcome();
      open.close_timer = UiTimer(kCloseAfter, [weak = weak_from_this(), id] {
        if (auto self = weak.lock()) self->close(id, [] {});
      });
    }
    pending.answer({ShowAnswer::Kind::kShown, {}});
  }

  // Closes the host's oldest open notification, then runs `then`; false when none is open.
  bool close_oldest(std::function<void()> then) {
    if (open_.empty()) return false;
    auto oldest = std::min_element(open_.begin(), open_.end(), [](const auto& a, const auto& b) {
      return a.second.order < b.second.order;
    });
    close(oldest->first, std::move(then));
    return true;
  }

  // Asks the server to close one of the host's notifications; its wait ends here, whatever the
  // server answers, and `then` runs once the server has answered.
  void close(uint32_t id, std::function<void()> then) {
    settle(id, ToastOutcome::kDismissed);
    call("CloseNotification", g_variant_new("(u)", id), nullptr,
         [then = std::move(then)](FreedesktopNotifications&, GVariant*, GError*) { then(); });
  }

  // The first outcome is reported; an activation leaves the notification open until it closes.
  void settle(uint32_t id, ToastOutcome outcome) {
    auto it = open_.find(id);
    if (it == open_.end()) return;
    auto report = std::exchange(it->second.on_outcome, {});
    if (outcome == ToastOutcome::kDismissed) open_.erase(it);
    if (report) report(outcome);
  }

  // A new server, or none: what the old one said no longer holds, and its notifications will
  // report nothing more.
  void owner_changed() {
    ++owner_generation_;
    capabilities_.reset();
    open_.clear();
  }

  static std::shared_ptr<FreedesktopNotifications> from(gpointer data) {
    return static_cast<std::weak_ptr<FreedesktopNotifications>*>(data)->lock();
  }

  static void on_owner_appeared(GDBusConnection*, const char*, const char* owner, gpointer data) {
    auto self = from(data);
    if (!self || self->owner_ == owner) return;
    self->owner_ = owner;
    self->owner_changed();
  }

  static void on_owner_vanished(GDBusConnection*, const char*, gpointer data) {
    auto self = from(data);
    if (!self || self->owner_.empty()) return;
    self->owner_.clear();
    self->owner_changed();
  }

  static void on_action_invoked(GDBusConnection*, const char*, const char*, const char*,
                                const char*, GVariant* parameters, gpointer data) {
    auto self = from(data);
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    uint32_t id = 0;
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    if (std::string_view(action) == kDefaultAction) self->settle(id, ToastOutcome::kActivated);
  }

  static void on_notification_closed(GDBusConnection*, const char*, const char*, const char*,
                                     const char*, GVariant* parameters, gpointer data) {
    auto self = from(data);
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
    uint32_t id = 0;
    uint32_t reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    self->settle(id, ToastOutcome::kDismissed);
  }

  const std::string application_identifier_;
  const int limit_ms_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> bus_;
  guint watch_ = 0;
  guint action_signal_ = 0;
  guint closed_signal_ = 0;
  std::string owner_;
  uint64_t owner_generation_ = 0;
  std::optional<std::vector<std::string>> capabilities_;
  std::vector<std::function<void(Result<std::vector<std::string>>)>> waiting_for_capabilities_;
  std::map<uint32_t, Open> open_;
  std::deque<WaitingNotify> waiting_notifies_;
  bool notify_in_flight_ = false;
  uint64_t next_order_ = 0;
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

namespace {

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
