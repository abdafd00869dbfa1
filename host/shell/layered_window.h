// A window's translucency as the Windows layered-window style has it: an extended style word with
// a layered flag, and an alpha for the whole window while the flag is set. The Win32 backend maps
// it onto GetWindowLongW, SetWindowLongW and SetLayeredWindowAttributes; the GTK backend keeps the
// word itself and maps the alpha onto the window's opacity.
#pragma once

#include <cstdint>
#include <optional>

namespace pomizell::shell {

using NativeWindowHandle = std::uintptr_t;

inline constexpr std::uint32_t kLayeredWindowStyle = 0x00080000;

class LayeredWindow {
 public:
  virtual ~LayeredWindow() = default;
  virtual std::optional<NativeWindowHandle> native_handle() = 0;
  virtual std::uint32_t extended_style() = 0;
  virtual void set_extended_style(std::uint32_t style) = 0;
  // Fails unless the layered flag is set, as on Windows.
  virtual bool set_layered_alpha(std::uint8_t alpha) = 0;
};

}  // namespace pomizell::shell
