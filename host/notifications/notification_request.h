// The arguments of `send_desktop_notification` and their checks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/toast_limits.h"

namespace pomizell::notifications {

inline constexpr std::size_t kMaxTitleBytes = shell::kMaxToastTitleBytes;  // 160
inline constexpr std::size_t kMaxBodyBytes = shell::kMaxToastBodyBytes;    // 1000
inline constexpr std::size_t kMaxAlertIdBytes = 240;

inline constexpr const char* kInvalidTextsText = "알림 내용이 올바르지 않아요.";
inline constexpr const char* kInvalidAlertIdText = "알림 번호가 올바르지 않아요.";

struct DesktopNotificationRequest {
  std::string title;
  std::string body;
  std::string alert_id;
};

// Whether the UTF-8 text has a character outside Unicode White_Space. Bytes that are not valid
// UTF-8 count as such characters.
bool has_visible_character(std::string_view text);

// The title is not blank and at most 160 bytes (blanks counted); the body at most 1000 bytes.
Status check_notification_texts(const DesktopNotificationRequest& request);
// 1 to 240 of 0-9, A-Z, a-z, "-", ".", "_", ":".
Status check_alert_id(std::string_view alert_id);
// Both checks, texts first.
Status check_notification_request(const DesktopNotificationRequest& request);

}  // namespace pomizell::notifications
