#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "common/startup_trace.h"
#include "common/unique_fd.h"
#include "shell/gtk/display.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/session_bus.h"

namespace pomizell::shell::gtk {
namespace {

// The interface a desktop uses to bring a running application forward, as GApplication exports
// it; only Activate is served.
constexpr const char* kApplicationInterface = "org.freedesktop.Application";
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";

// org.freedesktop.DBus.RequestName: the flag and the answers this start needs.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

// The second start ends within two seconds even when the first does not answer.
constexpr int kHandoverTimeoutMs = 1500;
// A first instance that is quitting is waited for this long: its teardown waits up to 5 s for an
// install under way (app/update_facilities.cpp), then a little for its threads and web processes.
constexpr std::chrono::seconds kQuittingFirstWait{10};
// The owner may end while a start asks it: then the name is claimed again.
constexpr int kClaimAttempts = 3;

constexpr const char* kFirstNotAnswering =
    "이미 실행 중인 포미젤이 응답하지 않아요. 그 포미젤을 끝낸 다음 다시 시작해 주세요.";
constexpr const char* kFirstRefused = "이미 실행 중인 포미젤이 창을 보여 주지 못했어요: ";
constexpr const char* kFirstStillQuitting =
    "이미 실행 중인 포미젤이 끝나기를 기다렸지만 끝나지 않았어요. 잠시 뒤에 다시 시작해 주세요.";
constexpr const char* kFirstOutOfReach =
    "포미젤이 이미 실행 중이지만 세션 버스로 닿지 않아 그 창을 불러오지 못했어요.";
constexpr const char* kOwnerKeptChanging =
    "다른 포미젤이 시작하고 끝나기를 되풀이해서 이 세션에서 시작하지 못했어요.";

using Clock = std::chrono::steady_clock;

// The object path GApplication derives from an application identifier.
std::string object_path(const std::string& application_identifier) {
  std::string path = "/";
  for (char c : application_identifier) path += c == '.' ? '/' : c == '-' ? '_' : c;
  return path;
}

// org.freedesktop.Application on the bus; a handover shows the widget on the UI thread, where
// GDBus delivers the calls of objects registered outside any thread's own main context. Once it is
// gone, GDBus answers a later start's call itself, with an unknown method, loop or no loop.
class ApplicationObject {
 public:
  explicit ApplicationObject(GObjectPtr<GDBusConnection> bus) : bus_(std::move(bus)) {}
  ~ApplicationObject() {
    if (object_) g_dbus_connection_unregister_object(bus_.get(), object_);
  }
  ApplicationObject(const ApplicationObject&) = delete;
  ApplicationObject& operator=(const ApplicationObject&) = delete;

  bool export_at(const std::string& path) {
    GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    if (!node) return false;
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    object_ = g_dbus_connection_register_object(
        bus_.get(), path.c_str(),
        g_dbus_node_info_lookup_interface(node.get(), kApplicationInterface), &vtable, this,
        nullptr, nullptr);
    return object_ != 0;
  }

  void on_handover(std::function<void()> show) {
    show_ = std::move(show);
    if (std::exchange(handover_waiting_, false)) show_();
  }

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char*,
                      GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    auto* self = static_cast<ApplicationObject*>(data);
    if (self->show_) {
      self->show_();
    } else {
      self->handover_waiting_ = true;
    }
  }

  GObjectPtr<GDBusConnection> bus_;
  guint object_ = 0;
  std::function<void()> show_;
  bool handover_waiting_ = false;
};

// A lock on a file of the runtime folder that every start takes, bus or not, so that a start with
// the session bus and one without it never run side by side.
class SessionLock {
 public:
  enum class State { kTaken, kHeldByAnother, kUnavailable };

  explicit SessionLock(const std::string& application_identifier) {
    const auto path =
        std::filesystem::path(g_get_user_runtime_dir()) / (application_identifier + ".lock");
    fd_ = UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  }

  State take() {
    if (taken_) return State::kTaken;
    if (!fd_) return State::kUnavailable;
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
      taken_ = true;
      return State::kTaken;
    }
    return errno == EWOULDBLOCK ? State::kHeldByAnother : State::kUnavailable;
  }

 private:
  UniqueFd fd_;
  bool taken_ = false;
};

// What the first instance holds: the lock (where the runtime folder has it) and the object on the
// bus (where there is one).
class SessionClaim final : public InstanceClaim {
 public:
  SessionClaim(std::unique_ptr<SessionLock> lock, std::unique_ptr<ApplicationObject> object)
      : lock_(std::move(lock)), object_(std::move(object)) {}
  void on_handover(std::function<void()> show) override {
    if (object_) object_->on_handover(std::move(show));
  }
  // The name stays this program's until it ends, so that a later start knows to wait for it.
  void quitting() override { object_.reset(); }

 private:
  std::unique_ptr<SessionLock> lock_;
  std::unique_ptr<ApplicationObject> object_;
};

InstanceStart first_instance(std::unique_ptr<SessionLock> lock,
                             std::unique_ptr<ApplicationObject> object) {
  return {false, {}, std::make_unique<SessionClaim>(std::move(lock), std::move(object))};
}

InstanceStart not_handed_over(std::string why) { return {false, std::move(why), nullptr}; }

// Where the bus cannot be used, the lock alone keeps a second start out, and nobody can ask the
// instance that holds it to show itself.
InstanceStart claim_by_lock(std::unique_ptr<SessionLock> lock) {
  switch (lock->take()) {
    case SessionLock::State::kTaken:
      return first_instance(std::move(lock), nullptr);
    case SessionLock::State::kHeldByAnother:
      return not_handed_over(kFirstOutOfReach);
    case SessionLock::State::kUnavailable:
      break;
  }
  return {};
}

GVariantPtr call_bus(GDBusConnection* bus, const char* method, GVariant* arguments,
                     const GVariantType* reply_type) {
  return GVariantPtr::adopt(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      arguments, reply_type, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
}

std::optional<guint32> request_name(GDBusConnection* bus, const std::string& name) {
  GVariantPtr reply = call_bus(bus, "RequestName", g_variant_new("(su)", name.c_str(), kDoNotQueue),
                               G_VARIANT_TYPE("(u)"));
  if (!reply) return std::nullopt;
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  return answer;
}

void release_name(GDBusConnection* bus, const std::string& name) {
  (void)call_bus(bus, "ReleaseName", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"));
}

enum class Handover { kShown, kOwnerGone, kQuitting, kNoAnswer, kRefused };

struct HandoverAnswer {
  Handover handover;
  std::string error;  // GLib's text of a refusal
};

HandoverAnswer ask_owner_to_show(GDBusConnection* bus, const std::string& name,
                                 const std::string& path) {
  GError* raw = nullptr;
  GVariantPtr reply = GVariantPtr::adopt(g_dbus_connection_call_sync(
      bus, name.c_str(), path.c_str(), kApplicationInterface, "Activate",
      g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kHandoverTimeoutMs, nullptr, &raw));
  GErrorPtr error(raw);
  if (reply) return {Handover::kShown, {}};
  const auto is = [&error](GQuark domain, int code) {
    return g_error_matches(error.get(), domain, code) != FALSE;
  };
  if (is(G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return {Handover::kNoAnswer, {}};
  // The owner ended between the claim and the call.
  if (is(G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      is(G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) || is(G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
    return {Handover::kOwnerGone, {}};
  }
  // The owner no longer serves Activate: it is quitting.
  if (is(G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
      is(G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
      is(G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE)) {
    return {Handover::kQuitting, {}};
  }
  return {Handover::kRefused, error && error->message ? error->message : ""};
}

// Runs `context` until the deadline, or until an event of it has been dispatched.
void iterate_until(GMainContext* context, Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<int64_t>(0, left.count())));
  g_source_set_callback(
      timer, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  g_source_attach(timer, context);
  g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
}

// Watches the name in a main context of this thread's own until nobody owns it or the deadline
// has passed; true when nobody does.
bool wait_until_name_free(GDBusConnection* bus, const std::string& name,
                          Clock::time_point deadline) {
  struct Watch {
    bool vanished = false;
    bool let_go = false;
  } watch;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  const guint id = g_bus_watch_name_on_connection(
      bus, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
      [](GDBusConnection*, const gchar*, gpointer data) {
        static_cast<Watch*>(data)->vanished = true;
      },
      &watch, [](gpointer data) { static_cast<Watch*>(data)->let_go = true; });
  while (!watch.vanished && Clock::now() < deadline) iterate_until(context, deadline);
  g_bus_unwatch_name(id);
  // A call of the watch still under way ends in this context, and only then lets go of `watch`.
  while (!watch.let_go) g_main_context_iteration(context, TRUE);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return watch.vanished;
}

InstanceStart claim_bus_name(GObjectPtr<GDBusConnection> bus,
                             const std::string& application_identifier,
                             std::unique_ptr<SessionLock> lock) {
  const std::string path = object_path(application_identifier);
  auto object = std::make_unique<ApplicationObject>(bus);
  if (!object->export_at(path)) return claim_by_lock(std::move(lock));
  std::optional<Clock::time_point> quitting_until;
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    std::optional<guint32> answer = request_name(bus.get(), application_identifier);
    // A bus that refuses the name leaves the lock alone to decide, as without a bus.
    if (!answer) return claim_by_lock(std::move(lock));
    if (*answer == kPrimaryOwner || *answer == kAlreadyOwner) {
      // Nobody had the name; an instance without the bus may still hold the lock. One that was
      // quitting let go of the lock before its name.
      if (lock->take() == SessionLock::State::kHeldByAnother) {
        release_name(bus.get(), application_identifier);
        return not_handed_over(kFirstOutOfReach);
      }
      return first_instance(std::move(lock), std::move(object));
    }
    HandoverAnswer handover = ask_owner_to_show(bus.get(), application_identifier, path);
    switch (handover.handover) {
      case Handover::kShown:
        return {true, {}, nullptr};
      case Handover::kOwnerGone:
        continue;
      case Handover::kQuitting:
        if (!quitting_until) quitting_until = Clock::now() + kQuittingFirstWait;
        if (!wait_until_name_free(bus.get(), application_identifier, *quitting_until)) {
          return not_handed_over(kFirstStillQuitting);
        }
        continue;
      case Handover::kNoAnswer:
        return not_handed_over(kFirstNotAnswering);
      case Handover::kRefused:
        return not_handed_over(kFirstRefused + handover.error);
    }
  }
  return not_handed_over(kOwnerKeptChanging);
}

InstanceStart claim_session(const std::string& application_identifier) {
  auto lock = std::make_unique<SessionLock>(application_identifier);
  GObjectPtr<GDBusConnection> bus = session_bus();
  if (!bus) return claim_by_lock(std::move(lock));
  return claim_bus_name(std::move(bus), application_identifier, std::move(lock));
}

}  // namespace

InstanceStart claim_instance(const std::string& application_identifier) {
  // The bus answers on a thread of its own while this one opens the display, which a later start
  // opens too but leaves before any window exists. The claim's object is registered outside any
  // thread's own main context, so a handover still reaches the UI thread's loop.
  std::future<InstanceStart> claimed =
      std::async(std::launch::async, claim_session, application_identifier);
  open_display();
  if (startup_trace::enabled()) startup_trace::mark("display opened");
  return claimed.get();
}

}  // namespace pomizell::shell::gtk
