// The URL opener on Windows: hands a link to the system's default handler for its scheme.
#pragma once

#include <string_view>

#include "common/result.h"

namespace pomizell::shell::win32 {

inline constexpr char kNoLinkHandlerText[] = "링크를 열 프로그램을 찾지 못했어요.";
inline constexpr char kNotALinkText[] = "링크가 아니어서 열지 않았어요.";

// Whether the text is a link of a scheme that the opener hands on: http, https, mailto or tel.
bool is_openable_link(std::string_view url);

// Opens the link with the handler registered for its scheme, naming no program.
Status open_url(std::string_view url);

}  // namespace pomizell::shell::win32
