// Start at login on Windows: a value of the per-user Run key, named for the product, that starts
// this executable by its quoted path without arguments.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace pomizell::shell::win32 {

inline constexpr wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

inline constexpr char kRunAtLoginEnableFailedText[] = "로그인할 때 시작하도록 설정하지 못했어요.";
inline constexpr char kRunAtLoginDisableFailedText[] =
    "로그인할 때 시작하지 않도록 바꾸지 못했어요.";
inline constexpr char kRunAtLoginQueryFailedText[] = "로그인할 때 시작하는지 알아보지 못했어요.";

// The Run value's command for the executable.
std::wstring run_at_login_command(const std::filesystem::path& executable);

Result<bool> run_at_login_is_enabled(std::string_view product_name);
Status run_at_login_enable(std::string_view product_name);
// Succeeds also when there was no entry.
Status run_at_login_disable(std::string_view product_name);

}  // namespace pomizell::shell::win32
