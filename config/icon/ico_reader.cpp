/*
 * Takes the first image's stored bytes out of an icon file and decodes PNG data to RGBA pixels
 * with libpng's simplified interface. The steps are independent: first_ico_image checks only the
 * directory and its bounds, while decode_png finds out whether the bytes are a PNG at all. Bad
 * input comes back as a failed Result with a message in Korean.
 */
#include "icon/ico_reader.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace pomizell::icon {
namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;
constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads little-endian without a bounds check, so callers must check the length first. Bytes 0x20
// 0x01 give 0x0120, which is 288.
uint16_t read_u16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t read_u32(std::span<const uint8_t> bytes, size_t at) {
  // Each byte is widened before the shift, since a top byte of 128 or more shifted by 24 does not
  // fit a signed 32-bit int.
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Owns the decoder state of libpng's simplified reading interface.
class PngImage {
 public:
  PngImage() {
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image_); }
  // A copy would share libpng's internal state and free it a second time.
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  png_image* get() { return &image_; }

 private:
  png_image image_;
};

}  // namespace

Result<std::vector<uint8_t>> first_ico_image(std::span<const uint8_t> ico) {
  // The length test has to come first: the header and one entry take 22 bytes, and every
  // fixed-position read here lies within them.
  if (ico.size() < kDirectorySize + kEntrySize || read_u16(ico, 0) != 0 || read_u16(ico, 2) != 1 ||
      read_u16(ico, 4) == 0) {
    return fail("아이콘 파일의 형식이 올바르지 않아요.");
  }
  const uint32_t size = read_u32(ico, kDirectorySize + 8);
  const uint32_t offset = read_u32(ico, kDirectorySize + 12);
  // Subtracting avoids a sum that could wrap around. In a 100-byte file, offset 90 with size 20
  // fails because 20 > 10, and the first comparison keeps the subtraction from going below zero.
  if (offset > ico.size() || size > ico.size() - offset) {
    return fail("아이콘 파일의 첫 그림이 파일 밖을 가리켜요.");
  }
  const auto image = ico.subspan(offset, size);
  return std::vector<uint8_t>(image.begin(), image.end());
}

Result<RgbaImage> decode_png(std::span<const uint8_t> png) {
  if (png.size() < sizeof kPngSignature ||
      !std::equal(std::begin(kPngSignature), std::end(kPngSignature), png.begin())) {
    return fail("PNG 그림이 아니에요.");
  }
  PngImage image;
  if (!png_image_begin_read_from_memory(image.get(), png.data(), png.size())) {
    return fail("PNG 그림을 읽을 수 없어요.");
  }
  // Must be set before the size is computed, as PNG_IMAGE_SIZE depends on it: a 2 x 1 image then
  // needs 8 bytes, whatever colour format the file uses.
  image.get()->format = PNG_FORMAT_RGBA;
  RgbaImage decoded{image.get()->width, image.get()->height, {}};
  decoded.rgba.resize(PNG_IMAGE_SIZE(*image.get()));
  if (!png_image_finish_read(image.get(), nullptr, decoded.rgba.data(), 0, nullptr)) {
    return fail("PNG 그림을 풀 수 없어요.");
  }
  return decoded;
}

bool fully_opaque(const RgbaImage& image) {
  // Alpha is the fourth byte of each pixel, at 3, 7, 11 and so on. An image without pixels counts
  // as opaque.
  for (size_t alpha = 3; alpha < image.rgba.size(); alpha += 4) {
    if (image.rgba[alpha] != 255) return false;
  }
  return true;
}

}  // namespace pomizell::icon
