// The process's identity towards the Windows shell: its explicit AppUserModelID, which groups its
// windows on the taskbar and names it as the sender of its notifications.
#pragma once

#include <string_view>

#include "common/result.h"

namespace pomizell::shell::win32 {

inline constexpr char kProcessIdentityFailedText[] = "프로그램 이름을 정하지 못했어요.";

Status set_app_user_model_id(std::string_view application_identifier);

}  // namespace pomizell::shell::win32
