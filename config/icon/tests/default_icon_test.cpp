/*
 * Checks the pixels compiled into the program against the icon files in the source tree. The
 * embedded image has to equal both the first image of icon.ico and the separate 32 x 32 PNG once
 * each is decoded to RGBA, so changing one of the three alone makes a test fail.
 */
#include "icon/default_icon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "icon/ico_reader.h"

namespace pomizell::icon {
namespace {

std::vector<uint8_t> read_icon_file(const char* name) {
  // Falls back to the working directory when the variable is not set. An unreadable file gives an
  // empty vector, which the readers then reject.
  const char* source = std::getenv("POMIZELL_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(source ? source : ".") / "icons" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> embedded_pixels() {
  const WindowIcon icon = default_window_icon();
  // Widening the width first makes the whole product a size_t.
  return {icon.rgba, icon.rgba + size_t{icon.width} * icon.height * 4};
}

TEST(DefaultWindowIcon, IsThirtyTwoSquareAndOpaque) {
  const WindowIcon icon = default_window_icon();
  ASSERT_NE(icon.rgba, nullptr);
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  const auto pixels = embedded_pixels();
  // 32 * 32 pixels of 4 bytes each make 4096.
  ASSERT_EQ(pixels.size(), 4096u);
  for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) {
    ASSERT_EQ(pixels[alpha], 255) << "pixel " << alpha / 4;
  }
}

TEST(DefaultWindowIcon, IsTheFirstImageOfTheIconFile) {
  const auto png = first_ico_image(read_icon_file("icon.ico"));
  ASSERT_TRUE(png.ok()) << png.error();
  const auto image = decode_png(*png);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->rgba, embedded_pixels());
}

TEST(DefaultWindowIcon, MatchesTheStandaloneThirtyTwoPixelImage) {
  const auto image = decode_png(read_icon_file("32x32.png"));
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->rgba, embedded_pixels());
}

}  // namespace
}  // namespace pomizell::icon
