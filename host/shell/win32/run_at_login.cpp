#include "shell/win32/run_at_login.h"

#include <windows.h>

#include <optional>

#include "shell/win32/executable_path.h"
#include "shell/win32/wide_text.h"
#include "shell/win32/win32_handles.h"

namespace pomizell::shell::win32 {
namespace {

std::optional<RegistryKey> open_run_key(REGSAM access, LSTATUS& status) {
  HKEY raw = nullptr;
  status = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, access, &raw);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return RegistryKey(raw);
}

std::optional<RegistryKey> create_run_key() {
  HKEY raw = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &raw, nullptr);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return RegistryKey(raw);
}

bool write_text_value(HKEY key, const std::wstring& name, const std::wstring& text) {
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        bytes) == ERROR_SUCCESS;
}

}  // namespace

std::wstring run_at_login_command(const std::filesystem::path& executable) {
  return L"\"" + executable.wstring() + L"\"";
}

Result<bool> run_at_login_is_enabled(std::string_view product_name) {
  std::optional<std::wstring> name = widen(product_name);
  if (!name) return fail(kRunAtLoginQueryFailedText);
  LSTATUS status = ERROR_SUCCESS;
  std::optional<RegistryKey> key = open_run_key(KEY_QUERY_VALUE, status);
  if (!key) {
    if (status == ERROR_FILE_NOT_FOUND) return false;
    return fail(kRunAtLoginQueryFailedText);
  }
  status = RegQueryValueExW(key->get(), name->c_str(), nullptr, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) return true;
  if (status == ERROR_FILE_NOT_FOUND) return false;
  return fail(kRunAtLoginQueryFailedText);
}

Status run_at_login_enable(std::string_view product_name) {
  std::optional<std::wstring> name = widen(product_name);
  std::optional<std::filesystem::path> executable = executable_path();
  if (!name || !executable) return fail(kRunAtLoginEnableFailedText);
  std::optional<RegistryKey> key = create_run_key();
  if (!key || !write_text_value(key->get(), *name, run_at_login_command(*executable))) {
    return fail(kRunAtLoginEnableFailedText);
  }
  return {};
}

Status run_at_login_disable(std::string_view product_name) {
  std::optional<std::wstring> name = widen(product_name);
  if (!name) return fail(kRunAtLoginDisableFailedText);
  LSTATUS status = ERROR_SUCCESS;
  std::optional<RegistryKey> key = open_run_key(KEY_SET_VALUE, status);
  if (!key) {
    if (status == ERROR_FILE_NOT_FOUND) return {};
    return fail(kRunAtLoginDisableFailedText);
  }
  status = RegDeleteValueW(key->get(), name->c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    return fail(kRunAtLoginDisableFailedText);
  }
  return {};
}

}  // namespace pomizell::shell::win32
