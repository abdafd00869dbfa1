// One call to the desktop's notification server (org.freedesktop.Notifications) on the session
// bus: asynchronous, made and answered on the UI thread. The answer names the server that gave it,
// so that an answer can be told apart from one of a server that has since been replaced.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace pomizell::shell::gtk {

inline constexpr const char* kNotificationServerName = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationServerPath = "/org/freedesktop/Notifications";
inline constexpr const char* kNotificationServerInterface = "org.freedesktop.Notifications";
inline constexpr const char* kNoServerText = "알림 서버가 응답하지 않아요.";

// For a call that waits for the server however late it answers: the bus itself answers with an
// error for a server that leaves without answering.
inline constexpr int kUntilTheServerAnswers = G_MAXINT;

struct ServerReply {
  std::string sender;  // the unique bus name that answered; empty when nothing did
  GVariantPtr values;  // of the reply type; empty when the call failed
  GErrorPtr error;     // why it failed; empty when there are values
};

// The text of a failed call: the error's own, or that no server answered.
std::string error_text(const GError* error);

// Calls `method` with `parameters` (a floating reference is taken over) and hands the answer to
// `done` once, on the UI thread, also when the call ends by `cancellable` or after `limit_ms`.
void call_notification_server(GDBusConnection* bus, GCancellable* cancellable, const char* method,
                              GVariant* parameters, const GVariantType* reply_type, int limit_ms,
                              std::function<void(ServerReply)> done);

}  // namespace pomizell::shell::gtk
