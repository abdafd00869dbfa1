/*
 * Both directions call the Windows conversion twice, first for the length and then to fill a
 * string of exactly that length. The strict flags make invalid input fail instead of being
 * replaced, and a failure in either call gives no value.
 */
#include "shell/win32/wide_text.h"

#include <windows.h>

#include <limits>

namespace pomizell::shell::win32 {

std::optional<std::wstring> widen(std::string_view utf8) {
  // The conversion call fails on a length of zero, so empty text is answered before it.
  if (utf8.empty()) return std::wstring();
  // The API takes the length as an int; a larger size would not survive the cast below.
  if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const int bytes = static_cast<int>(utf8.size());
  // Counts UTF-16 units, not bytes: the three bytes of one Hangul syllable give 1.
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, wide.data(), length) !=
      length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> narrow(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  if (utf16.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const int units = static_cast<int>(utf16.size());
  int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), units, nullptr, 0,
                                   nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), units, text.data(), length,
                          nullptr, nullptr) != length) {
    return std::nullopt;
  }
  return text;
}

}  // namespace pomizell::shell::win32
