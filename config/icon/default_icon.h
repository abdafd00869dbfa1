// The default window icon: the first (32 x 32) image of icons/icon.ico, decoded at build time.
#pragma once

#include <cstdint>

namespace pomizell::icon {

// A view of pixels that stay where the program stores them.
struct WindowIcon {
  const uint8_t* rgba = nullptr;  // width * height * 4 bytes, rows top to bottom, fully opaque
  uint32_t width = 0;
  uint32_t height = 0;
};

WindowIcon default_window_icon();

}  // namespace pomizell::icon
