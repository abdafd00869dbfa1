// The freedesktop notification server over a private session bus, with a server in this process
// on a connection of its own: a server that took the name just before the program asked for its
// capabilities, the program not yet having heard of it, is asked once.
#include "shell/gtk/desktop_notification_server.h"

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/ui_thread.h"

namespace pomizell::shell::gtk {
namespace {

using namespace std::chrono_literals;

constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
// The protocol's interface, as the test peers serve it.
GDBusNodeInfo* server_interface() {
  gchar* raw = nullptr;
  EXPECT_TRUE(g_file_get_contents(POMIZELL_NOTIFICATION_SERVER_XML, &raw, nullptr, nullptr));
  GCharPtr xml(raw);
  return g_dbus_node_info_new_for_xml(xml ? xml.get() : "", nullptr);
}

template <class Done>
void iterate_until(Done done, std::chrono::milliseconds deadline = 5s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done() && std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, FALSE);
}

// A session bus of the test's own; the program's connection to it is made on first use.
class PrivateBus {
 public:
  PrivateBus() : bus_(GObjectPtr<GTestDBus>::adopt(g_test_dbus_new(G_TEST_DBUS_NONE))) {
    g_test_dbus_up(bus_.get());
  }
  ~PrivateBus() { g_test_dbus_stop(bus_.get()); }
  const char* address() { return g_test_dbus_get_bus_address(bus_.get()); }

 private:
  GObjectPtr<GTestDBus> bus_;
};

// A notification server that answers at once, on a connection of its own, and notes each call.
class TestServer {
 public:
  explicit TestServer(const char* address)
      : connection_(GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr))),
        node_(server_interface()) {
    static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_.get(), kServerPath, node_->interfaces[0], &vtable,
                                      this, nullptr, nullptr);
  }

  // Takes the name with a call that waits outside the main loop, so that the program's side has
  // not yet heard of the new owner when the test goes on.
  void take_the_name() {
    GVariantPtr reply = GVariantPtr::adopt(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kServerName, 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    ASSERT_TRUE(reply);
  }

  const std::vector<std::string>& calls() const { return calls_; }

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                      GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<TestServer*>(data);
    self->calls_.emplace_back(method);
    const std::string name = method;
    if (name == "GetCapabilities") {
      const char* capabilities[] = {"body", nullptr};
      return g_dbus_method_invocation_return_value(invocation,
                                                   g_variant_new("(^as)", capabilities));
    }
    if (name == "Notify") {
      return g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(u)", static_cast<guint32>(self->calls_.size())));
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  GObjectPtr<GDBusConnection> connection_;
  GDBusNodeInfoPtr node_;
  std::vector<std::string> calls_;
};

TEST(DesktopNotificationServerTest, AServerThatTookTheNameBeforeTheProgramHeardOfItIsAskedOnce) {
  PrivateBus bus;
  UiThread::claim_current();
  std::vector<ShowAnswer::Kind> answers;
  {
    DesktopNotificationServer server("org.example.NotificationTest", 2s);
    // The program learns that nobody owns the name yet.
    iterate_until([] { return false; }, 300ms);

    TestServer test_server(bus.address());
    test_server.take_the_name();
    auto show = [&](const char* title) {
      ToastCallbacks callbacks;
      callbacks.on_shown = [&answers](const ShowAnswer& answer) { answers.push_back(answer.kind); };
      callbacks.on_outcome = [](ToastOutcome) {};
      server.show({title, ""}, std::move(callbacks), 3s);
    };
    show("첫째");
    iterate_until([&] { return answers.size() == 1; });
    show("둘째");
    iterate_until([&] { return answers.size() == 2; });

    EXPECT_EQ(answers, (std::vector<ShowAnswer::Kind>(2, ShowAnswer::Kind::kShown)));
    EXPECT_EQ(test_server.calls(),
              (std::vector<std::string>{"GetCapabilities", "Notify", "Notify"}));
  }
  iterate_until([] { return false; }, 100ms);
}

}  // namespace
}  // namespace pomizell::shell::gtk
