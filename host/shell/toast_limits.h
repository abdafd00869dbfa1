// How long a notification's texts may be, in bytes of UTF-8: the host command refuses longer ones,
// and the page's web-notification object has its texts cut to them. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/notification_server.h"

namespace pomizell::shell {

inline constexpr std::size_t kMaxToastTitleBytes = 160;
inline constexpr std::size_t kMaxToastBodyBytes = 1000;

// At most `limit` bytes of `text`, ending at a code-point boundary: a character that would cross
// the limit is left out whole.
std::string_view cut_at_code_point(std::string_view text, std::size_t limit);

// The toast with its title and body cut to the limits.
Toast within_toast_limits(std::string_view title, std::string_view body);

}  // namespace pomizell::shell
