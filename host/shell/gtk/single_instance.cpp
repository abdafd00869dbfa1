#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <optional>

#include "common/startup_trace.h"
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
// The owner may end while a start asks it: then the name is claimed again.
constexpr int kClaimAttempts = 3;

// The object path GApplication derives from an application identifier.
std::string object_path(const std::string& application_identifier) {
  std::string path = "/";
  for (char c : application_identifier) path += c == '.' ? '/' : c == '-' ? '_' : c;
  return path;
}

// Exports org.freedesktop.Application on the bus; a handover shows the widget on the UI thread,
// where GDBus delivers the calls of objects registered from it.
class BusInstanceClaim final : public InstanceClaim {
 public:
  explicit BusInstanceClaim(GObjectPtr<GDBusConnection> bus) : bus_(std::move(bus)) {}
  ~BusInstanceClaim() override {
    if (object_) g_dbus_connection_unregister_object(bus_.get(), object_);
  }
  BusInstanceClaim(const BusInstanceClaim&) = delete;
  BusInstanceClaim& operator=(const BusInstanceClaim&) = delete;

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

  void on_handover(std::function<void()> show) override {
    show_ = std::move(show);
    if (std::exchange(handover_waiting_, false)) show_();
  }

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char*,
                      GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    auto* self = static_cast<BusInstanceClaim*>(data);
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

// Where no session bus exists: a lock on a file of the runtime folder. Nobody can be handed over
// to through it; a later start only ends.
class LockFileClaim final : public InstanceClaim {
 public:
  explicit LockFileClaim(int fd) : fd_(fd) {}
  ~LockFileClaim() override { ::close(fd_); }
  LockFileClaim(const LockFileClaim&) = delete;
  LockFileClaim& operator=(const LockFileClaim&) = delete;
  void on_handover(std::function<void()>) override {}

 private:
  int fd_;
};

std::optional<guint32> request_name(GDBusConnection* bus, const std::string& name) {
  GError* raw = nullptr;
  GVariantPtr reply = GVariantPtr::adopt(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
  GErrorPtr error(raw);
  if (!reply) return std::nullopt;
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  return answer;
}

enum class Handover { kDone, kOwnerGone };

Handover ask_owner_to_show(GDBusConnection* bus, const std::string& name, const std::string& path) {
  GError* raw = nullptr;
  GVariantPtr reply = GVariantPtr::adopt(g_dbus_connection_call_sync(
      bus, name.c_str(), path.c_str(), kApplicationInterface, "Activate",
      g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kHandoverTimeoutMs, nullptr, &raw));
  GErrorPtr error(raw);
  if (reply) return Handover::kDone;
  // The owner ended between the claim and the call; any other answer means it still runs.
  const bool gone = g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                    g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                    g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
  return gone ? Handover::kOwnerGone : Handover::kDone;
}

InstanceStart claim_bus_name(GObjectPtr<GDBusConnection> bus,
                             const std::string& application_identifier) {
  const std::string path = object_path(application_identifier);
  auto claim = std::make_unique<BusInstanceClaim>(bus);
  if (!claim->export_at(path)) return {};
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    std::optional<guint32> answer = request_name(bus.get(), application_identifier);
    // A bus that refuses the name leaves the program unclaimed, as without a bus.
    if (!answer) return {};
    if (*answer == kPrimaryOwner || *answer == kAlreadyOwner) return {false, std::move(claim)};
    if (ask_owner_to_show(bus.get(), application_identifier, path) == Handover::kDone) {
      return {true, nullptr};
    }
  }
  return {true, nullptr};
}

InstanceStart claim_runtime_lock(const std::string& application_identifier) {
  const auto path =
      std::filesystem::path(g_get_user_runtime_dir()) / (application_identifier + ".lock");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {false, std::make_unique<LockFileClaim>(fd)};
  const bool held = errno == EWOULDBLOCK;
  ::close(fd);
  return {held, nullptr};
}

InstanceStart claim_on_bus_or_lock(const std::string& application_identifier) {
  GObjectPtr<GDBusConnection> bus = session_bus();
  if (!bus) return claim_runtime_lock(application_identifier);
  return claim_bus_name(std::move(bus), application_identifier);
}

}  // namespace

InstanceStart claim_instance(const std::string& application_identifier) {
  // The bus answers on a thread of its own while this one opens the display, which a later start
  // opens too but leaves before any window exists. The claim's object is registered outside any
  // thread's own main context, so a handover still reaches the UI thread's loop.
  std::future<InstanceStart> claimed =
      std::async(std::launch::async, claim_on_bus_or_lock, application_identifier);
  open_display();
  if (startup_trace::enabled()) startup_trace::mark("display opened");
  return claimed.get();
}

}  // namespace pomizell::shell::gtk
