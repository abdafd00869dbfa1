// Owners for the Windows handles and buffers that this backend receives.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <memory>
#include <type_traits>

namespace pomizell::shell::win32 {

struct RegistryKeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
// HKEY is a pointer to an opaque struct, so the key itself is what the unique_ptr holds.
using RegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegistryKeyCloser>;

struct CoTaskMemFreer {
  void operator()(void* memory) const { CoTaskMemFree(memory); }
};
// Text that a shell call allocated with the COM task allocator.
using CoTaskText = std::unique_ptr<wchar_t, CoTaskMemFreer>;

}  // namespace pomizell::shell::win32
