// The notification facility of the shell: the host's own notifications (its NotificationServer)
// and the pages' web-notification object, whose permission query, permission request and
// notifications land here, all shown as freedesktop desktop notifications.
#pragma once

#include <functional>
#include <string>

#include "shell/gtk/facilities.h"

namespace pomizell::shell::gtk {

using AddFacilityCommand =
    std::function<void(const std::string&, std::function<void(FacilityCall&)>)>;

// Registers the freedesktop server as the application's NotificationServer and adds the
// "notification/..." commands through `add`.
void add_notification_facility(GtkShellApp& app, const AddFacilityCommand& add);

}  // namespace pomizell::shell::gtk
