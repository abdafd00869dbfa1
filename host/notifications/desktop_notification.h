// `send_desktop_notification`: one desktop notification for one alert of the page. The request is
// checked and handed to the desktop's notification service; the page is answered once the service
// has shown it, has refused it, or has not answered within 4 s. The service keeps the pending
// outcome of each notification it shows until the notification is closed; an activation brings
// the main window back and tells every page which alert it was. No thread waits for any of this.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "notifications/notification_request.h"
#include "shell/notification_server.h"
#include "shell/shell.h"

namespace pomizell::notifications {

inline constexpr const char* kNotificationClickedEvent = "desktop-notification-clicked";
inline constexpr const char* kNoAnswerText = "운영체제 알림 응답을 기다리지 못했어요.";
inline constexpr const char* kShowFailedPrefix = "Windows 알림을 표시하지 못했어요: ";
inline constexpr const char* kNoServiceText = "알림 서비스를 찾지 못했어요.";

inline constexpr std::chrono::milliseconds kFirstAnswerWait = std::chrono::seconds(4);

// Checks the request and hands it to the service; the responder is answered once: with a check's
// text at once, or later with null, the service's failure or the no-answer text. `server` and
// `app` must outlive the notification (they live as long as the application).
void send_desktop_notification(shell::App& app, shell::NotificationServer* server,
                               DesktopNotificationRequest request,
                               std::shared_ptr<shell::Responder> responder,
                               std::chrono::milliseconds first_answer_wait = kFirstAnswerWait);

// Shows the main window, then sends the click event with the alert id to every page.
void on_notification_activated(shell::App& app, const std::string& alert_id);

}  // namespace pomizell::notifications
