// `send_desktop_notification`: one desktop notification for one alert of the page. Each
// notification gets a thread of its own that hands it to the desktop's notification service,
// answers the page once the service has shown it (or after 4 s), then waits for the first outcome;
// an activation brings the main window back and tells every page which alert it was.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "notifications/notification_request.h"
#include "notifications/once_channel.h"
#include "shell/notification_server.h"
#include "shell/shell.h"

namespace pomizell::notifications {

inline constexpr const char* kNotificationThreadName = "pomizell-notification";
inline constexpr const char* kNotificationClickedEvent = "desktop-notification-clicked";
inline constexpr const char* kThreadNotStartedText = "알림을 표시하지 못했어요.";
inline constexpr const char* kNoAnswerText = "운영체제 알림 응답을 기다리지 못했어요.";
inline constexpr const char* kShowFailedPrefix = "Windows 알림을 표시하지 못했어요: ";
inline constexpr const char* kNoServiceText = "알림 서비스를 찾지 못했어요.";

inline constexpr std::chrono::milliseconds kFirstMessageWait = std::chrono::seconds(4);

using FirstMessage = OnceChannel<Status>;
using OutcomeChannel = OnceChannel<shell::ToastOutcome>;

// Checks the request, starts the notification thread and returns; the responder is answered once:
// with a check's text at once, or from the thread with null, the service's failure or the
// no-answer text. `server` must outlive the thread (it lives as long as the application).
void send_desktop_notification(shell::App& app, shell::NotificationServer* server,
                               DesktopNotificationRequest request,
                               std::shared_ptr<shell::Responder> responder,
                               std::chrono::milliseconds first_message_wait = kFirstMessageWait);

// The body of the notification thread.
void show_desktop_notification(shell::App& app, shell::NotificationServer& server,
                               const DesktopNotificationRequest& request,
                               const std::shared_ptr<shell::Responder>& responder,
                               std::chrono::milliseconds first_message_wait);

// The thread's wait for the first outcome, without a limit, and what follows from it.
void wait_notification_response(shell::App& app, OutcomeChannel::Receiver& outcome,
                                const std::string& alert_id);

// Shows the main window, then sends the click event with the alert id to every page.
void on_notification_activated(shell::App& app, const std::string& alert_id);

}  // namespace pomizell::notifications
