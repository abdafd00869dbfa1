// UTF-8 text of the host to and from the UTF-16 text of the Windows API.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pomizell::shell::win32 {

// Nothing when the bytes are not valid UTF-8.
std::optional<std::wstring> widen(std::string_view utf8);
// Nothing when the text holds an unpaired surrogate.
std::optional<std::string> narrow(std::wstring_view utf16);

}  // namespace pomizell::shell::win32
