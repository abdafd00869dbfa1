// A native Win32 window as the shared opacity routine sees it: the extended style through
// GetWindowLongW and SetWindowLongW, the alpha through SetLayeredWindowAttributes.
#pragma once

#include <windows.h>

#include "shell/layered_window.h"

namespace pomizell::shell::win32 {

class Win32LayeredWindow final : public LayeredWindow {
 public:
  explicit Win32LayeredWindow(HWND window) : window_(window) {}

  // The HWND, as long as it names a live window.
  std::optional<NativeWindowHandle> native_handle() override;
  std::uint32_t extended_style() override;
  void set_extended_style(std::uint32_t style) override;
  bool set_layered_alpha(std::uint8_t alpha) override;

 private:
  HWND window_;
};

}  // namespace pomizell::shell::win32
