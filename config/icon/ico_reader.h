// Reads the images of an icon file (.ico) whose entries are stored as PNG.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"

namespace pomizell::icon {

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // 8-bit red, green, blue, alpha per pixel, rows top to bottom
};

// The stored bytes of the icon file's first image (the one listed first in its directory).
Result<std::vector<uint8_t>> first_ico_image(std::span<const uint8_t> ico);

// A PNG decoded to straight (not premultiplied) 8-bit RGBA.
Result<RgbaImage> decode_png(std::span<const uint8_t> png);

bool fully_opaque(const RgbaImage& image);

}  // namespace pomizell::icon
