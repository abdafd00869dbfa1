// What the host asks the notification server to show: the parameters of a Notify call for one of
// its toasts, fitted to what the server can do.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <string_view>

#include "shell/gtk/notification_capabilities.h"
#include "shell/notification_server.h"

namespace pomizell::shell::gtk {

// The freedesktop protocol names a notification's activation "default".
inline constexpr const char* kDefaultAction = "default";
// Short, like a desktop's standard notification.
inline constexpr std::chrono::milliseconds kDisplayTime{7000};

// The body as plain text for a server that reads markup in it.
std::string escape_markup(std::string_view text);

// A floating GVariant of the call's parameter type.
GVariant* notify_parameters(const std::string& application_identifier, const Toast& toast,
                            const Capabilities& capabilities);

}  // namespace pomizell::shell::gtk
