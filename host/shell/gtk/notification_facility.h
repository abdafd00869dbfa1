// The notification facility of the shell: freedesktop desktop notifications through libnotify, for
// the host's own notifications (as its NotificationServer) and for the pages' web-notification
// object, whose permission query, permission request and notifications land here.
#pragma once

#include <functional>
#include <string>

#include "shell/gtk/facilities.h"
#include "shell/notification_server.h"

namespace pomizell::shell::gtk {

// Every libnotify call runs on the UI thread; show() only posts there, so it may be called from a
// thread the UI thread is waiting for.
class LibnotifyServer final : public NotificationServer {
 public:
  // Call on the UI thread. The identifier names the application towards the notification server.
  explicit LibnotifyServer(std::string application_identifier);

  void show(const Toast& toast, ToastCallbacks callbacks) override;
  // A notification server answers on the session bus. Waits for the UI thread when called off it.
  bool available() override;

 private:
  void show_on_ui(const Toast& toast, ToastCallbacks callbacks);

  const std::string application_identifier_;
};

using AddFacilityCommand =
    std::function<void(const std::string&, std::function<void(FacilityCall&)>)>;

// Registers the freedesktop server as the application's NotificationServer and adds the
// "notification/..." commands through `add`.
void add_notification_facility(GtkShellApp& app, const AddFacilityCommand& add);

}  // namespace pomizell::shell::gtk
