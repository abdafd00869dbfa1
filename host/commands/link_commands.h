// Links and the game page, handed to the desktop's default browser.
#pragma once

#include <string_view>

#include "shell/shell.h"
#include "url/url.h"

namespace pomizell::commands {

inline constexpr char kLinkUnparsableText[] = "열 주소가 올바르지 않아요.";
inline constexpr char kLinkUnsafeText[] = "안전하지 않은 링크는 열 수 없어요.";
inline constexpr char kBrowserFailedText[] = "기본 브라우저에서 링크를 열지 못했어요.";
inline constexpr char kGamePageUnparsableText[] = "포미젤 주소를 열지 못했어요.";

// An absolute https link whose host is one of the five allowed link hosts.
Result<url::Url> validate_external_link(std::string_view text);

// Hands the link's serialization to the URL opener, naming no program.
Status open_in_default_browser(shell::App& app, const url::Url& link);

// The server origin followed by "/pomizell", opened without a host check.
Status open_game_page(shell::App& app);

// `open_external_url` and `open_link_window`.
Status open_external_url(shell::App& app, std::string_view text);

}  // namespace pomizell::commands
