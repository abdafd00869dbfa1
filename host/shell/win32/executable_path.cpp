#include "shell/win32/executable_path.h"

#include <windows.h>

#include <string>

namespace pomizell::shell::win32 {

std::optional<std::filesystem::path> executable_path() {
  // Long paths do not fit MAX_PATH: grow the buffer until the name is not cut short.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::wstring buffer(size, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return std::nullopt;
    if (length < size) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
  }
  return std::nullopt;
}

}  // namespace pomizell::shell::win32
