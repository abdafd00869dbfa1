/*
 * Passes the opacity routine's requests straight to the window. Only native_handle tests that the
 * window still exists, so callers ask for it before they read or change the style.
 */
#include "shell/win32/win32_layered_window.h"

namespace pomizell::shell::win32 {

std::optional<NativeWindowHandle> Win32LayeredWindow::native_handle() {
  if (window_ == nullptr || !IsWindow(window_)) return std::nullopt;
  return reinterpret_cast<NativeWindowHandle>(window_);
}

std::uint32_t Win32LayeredWindow::extended_style() {
  return static_cast<std::uint32_t>(GetWindowLongW(window_, GWL_EXSTYLE));
}

void Win32LayeredWindow::set_extended_style(std::uint32_t style) {
  SetWindowLongW(window_, GWL_EXSTYLE, static_cast<LONG>(style));
}

// The window must already have WS_EX_LAYERED, or the call fails. The colour key 0 is ignored,
// because only LWA_ALPHA is given.
bool Win32LayeredWindow::set_layered_alpha(std::uint8_t alpha) {
  return SetLayeredWindowAttributes(window_, 0, alpha, LWA_ALPHA) != FALSE;
}

}  // namespace pomizell::shell::win32
