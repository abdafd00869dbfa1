// The committed icon files have the sizes and storage the application's bundle lists for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "icon/ico_reader.h"

namespace pomizell::icon {
namespace {

std::vector<uint8_t> read_icon_file(const std::string& name) {
  // Without the variable the icons folder is looked up in the working directory. A missing file
  // reads as empty and then fails the callers' size checks.
  const char* source = std::getenv("POMIZELL_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(source ? source : ".") / "icons" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t little_u32(const std::vector<uint8_t>& bytes, size_t at) {
  // Only the top byte needs the cast: shifted by 16, a byte still fits a signed int, but shifted
  // by 24 it may not.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// PNG and ICNS store their numbers with the highest byte first, unlike ICO.
uint32_t big_u32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
         bytes[at + 3];
}

// Width, height, bit depth and colour type from a PNG's header chunk.
void expect_rgba_png(const std::vector<uint8_t>& png, uint32_t side, const std::string& what) {
  // Byte 25 is the last one read directly. A failed ASSERT leaves only this helper, so the calling
  // test carries on with its next image.
  ASSERT_GE(png.size(), 26u) << what;
  EXPECT_EQ(big_u32(png, 16), side) << what;
  EXPECT_EQ(big_u32(png, 20), side) << what;
  EXPECT_EQ(png[24], 8) << what << ": bits per channel";
  EXPECT_EQ(png[25], 6) << what << ": colour type (6 is RGBA)";
  const auto decoded = decode_png(png);
  ASSERT_TRUE(decoded.ok()) << what << ": " << decoded.error();
  EXPECT_EQ(decoded->rgba.size(), size_t{side} * side * 4) << what;
}

TEST(IconSet, IcoHoldsSixPngImagesInOrder) {
  const auto ico = read_icon_file("icon.ico");
  // The header and six 16-byte entries take 102 bytes, which covers every directory read below.
  ASSERT_GE(ico.size(), 6u + 6 * 16);
  EXPECT_EQ(ico[2] | ico[3] << 8, 1) << "an icon, not a cursor";
  ASSERT_EQ(ico[4] | ico[5] << 8, 6);
  const uint32_t sides[] = {32, 16, 24, 48, 64, 256};
  for (size_t i = 0; i < 6; ++i) {
    const size_t entry = 6 + 16 * i;
    // The width is a single byte, so 256 is stored as 256 % 256 = 0.
    EXPECT_EQ(ico[entry], sides[i] % 256) << "entry " << i << ": width (0 means 256)";
    EXPECT_EQ(ico[entry + 6] | ico[entry + 7] << 8, 32) << "entry " << i << ": bits per pixel";
    const uint32_t size = little_u32(ico, entry + 8);
    const uint32_t offset = little_u32(ico, entry + 12);
    // Widened so that the sum cannot wrap in 32 bits; this also keeps the iterators below within
    // the file.
    ASSERT_LE(size_t{offset} + size, ico.size());
    expect_rgba_png({ico.begin() + offset, ico.begin() + offset + size}, sides[i],
                    "entry " + std::to_string(i));
  }
}

TEST(IconSet, PngFilesHaveTheirNamedSizes) {
  expect_rgba_png(read_icon_file("32x32.png"), 32, "32x32.png");
  expect_rgba_png(read_icon_file("128x128.png"), 128, "128x128.png");
  expect_rgba_png(read_icon_file("128x128@2x.png"), 256, "128x128@2x.png");
}

TEST(IconSet, IcnsIsWellFormed) {
  const auto icns = read_icon_file("icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  // The length in the header counts the whole file, including the 8 header bytes.
  EXPECT_EQ(big_u32(icns, 4), icns.size());
  size_t at = 8;
  size_t elements = 0;
  while (at + 8 <= icns.size()) {
    const uint32_t length = big_u32(icns, at + 4);
    // An element's length includes its own 8-byte header. A smaller value is malformed, and 0
    // would keep the loop in place forever.
    ASSERT_GE(length, 8u);
    at += length;
    ++elements;
  }
  // The walk must end exactly at the end of the file: an element reaching past it, or 1 to 7
  // leftover bytes, fails here.
  EXPECT_EQ(at, icns.size());
  EXPECT_GE(elements, 5u);
}

}  // namespace
}  // namespace pomizell::icon
