#include "shell/win32/url_opener.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "shell/win32/wide_text.h"

namespace pomizell::shell::win32 {
namespace {

// The "open" verb runs whatever the text names, files and programs included; only these schemes
// go through.
constexpr std::array<std::string_view, 4> kOpenableSchemes = {"http", "https", "mailto", "tel"};

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

bool is_openable_link(std::string_view url) {
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme = lower_ascii(url.substr(0, colon));
  return std::find(kOpenableSchemes.begin(), kOpenableSchemes.end(), scheme) !=
         kOpenableSchemes.end();
}

Status open_url(std::string_view url) {
  if (!is_openable_link(url)) return fail(kNotALinkText);
  std::optional<std::wstring> link = widen(url);
  if (!link) return fail(kNotALinkText);
  HINSTANCE result =
      ShellExecuteW(nullptr, L"open", link->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Values above 32 mean success; the rest are error codes.
  if (reinterpret_cast<INT_PTR>(result) <= 32) return fail(kNoLinkHandlerText);
  return {};
}

}  // namespace pomizell::shell::win32
