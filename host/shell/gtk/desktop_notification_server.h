// The host's NotificationServer on this desktop: freedesktop desktop notifications over the
// session bus, shown one Notify call at a time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "shell/notification_server.h"

namespace pomizell::shell::gtk {

// The calls that a page or the UI thread waits for (the capabilities, a close) are asynchronous
// and end after this long at the latest, so that a server that takes calls and never answers
// holds neither. A Notify call waits for the server's answer however late: a notification that
// the server shows is then known, and closed; the show's own deadline answers its caller.
inline constexpr std::chrono::milliseconds kNotificationServerCallLimit{3000};

class FreedesktopNotifications;

// All bus work runs on the UI thread; show() and when_available() only post there, so they may be
// called from any thread, also one the UI thread is waiting for. Answers come on the UI thread.
// The host's notifications that the server shows are kept by their server id until they close,
// each with its pending outcome: the server's signals settle them, and so does the host when it
// closes one itself (a little after the expiry it asked for, or the oldest to make room on a
// full server).
class DesktopNotificationServer final : public NotificationServer {
 public:
  // Call on the UI thread. The identifier names the application towards the notification server.
  explicit DesktopNotificationServer(
      std::string application_identifier,
      std::chrono::milliseconds call_limit = kNotificationServerCallLimit);
  ~DesktopNotificationServer() override;
  DesktopNotificationServer(const DesktopNotificationServer&) = delete;
  DesktopNotificationServer& operator=(const DesktopNotificationServer&) = delete;

  void show(const Toast& toast, ToastCallbacks callbacks,
            std::chrono::milliseconds answer_within) override;
  // What is known now, without asking: the server answered its capabilities since it last changed.
  bool available() override;
  // Asks the server when nothing is known yet; answers within the call limit.
  void when_available(std::function<void(bool)> answer);
  // Waits until the requests have left.
  void close_all_open() override;

 private:
  std::shared_ptr<FreedesktopNotifications> bus_side_;
};

}  // namespace pomizell::shell::gtk
