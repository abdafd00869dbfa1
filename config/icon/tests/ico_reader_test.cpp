/*
 * Tests the icon and PNG readers on images made in memory, without icon files. encode_png turns a
 * few pixels into a real PNG, and make_ico wraps such PNGs in an icon directory whose first offset
 * and size can be falsified. The tests pass the results, whole or damaged, to first_ico_image and
 * decode_png.
 */
#include "icon/ico_reader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace pomizell::icon {
namespace {

std::vector<uint8_t> encode_png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // Without a buffer the writer only reports the size it needs; the second call does the writing.
  // Either failure gives an empty vector.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
  std::vector<uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
  png.resize(size);
  return png;
}

void put_u16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(value & 0xFF);
  out.push_back(value >> 8);
}

// Writes the lowest byte first, the order read_u32 expects.
void put_u32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back((value >> shift) & 0xFF);
}

// An icon file listing `images` in order, with the directory's size and offset fields as given
// (offset 0: placed after the directory).
std::vector<uint8_t> make_ico(const std::vector<std::vector<uint8_t>>& images,
                              uint32_t first_offset = 0, uint32_t first_size = 0) {
  std::vector<uint8_t> ico;
  put_u16(ico, 0);
  put_u16(ico, 1);
  put_u16(ico, static_cast<uint16_t>(images.size()));
  // Image data starts after the 6-byte header and the 16-byte entries, so with two images the
  // first one is at 38.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // The dimension bytes stay zero, as first_ico_image does not look at them.
    ico.insert(ico.end(), {0, 0, 0, 0});
    put_u16(ico, 1);
    put_u16(ico, 32);
    // A given size or offset replaces only the first entry's field, and 0 stands for the real
    // value.
    put_u32(ico, i == 0 && first_size ? first_size : static_cast<uint32_t>(images[i].size()));
    put_u32(ico, i == 0 && first_offset ? first_offset : offset);
    // Advances by the real size, so the later entries stay correct even when the first one is
    // falsified.
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

// Two pixels each; the sets differ only in the last alpha value, 255 against 128.
const std::vector<uint8_t> kOpaque = {10, 20, 30, 255, 40, 50, 60, 255};
const std::vector<uint8_t> kSeeThrough = {10, 20, 30, 255, 40, 50, 60, 128};

TEST(IcoReader, TakesTheFirstListedImage) {
  const auto first = encode_png(2, 1, kOpaque);
  const auto second = encode_png(2, 1, kSeeThrough);
  // The two images differ, so returning the wrong one would fail the comparison.
  const auto png = first_ico_image(make_ico({first, second}));
  ASSERT_TRUE(png.ok()) << png.error();
  EXPECT_EQ(*png, first);

  const auto image = decode_png(*png);
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 1u);
  EXPECT_EQ(image->rgba, kOpaque);
  EXPECT_TRUE(fully_opaque(*image));
}

TEST(IcoReader, RejectsBrokenFiles) {
  const auto png = encode_png(2, 1, kOpaque);
  std::vector<uint8_t> not_an_icon = make_ico({png});
  // Byte 2 is the low byte of the type field, which is 1 for an icon.
  not_an_icon[2] = 2;  // a cursor file
  const std::vector<std::vector<uint8_t>> broken = {
      {},
      {0, 0, 1, 0, 1, 0},  // directory without its entry
      make_ico({}),        // no images
      not_an_icon,
      make_ico({png}, 4000),       // offset past the end
      make_ico({png}, 0, 100000),  // size past the end
  };
  for (size_t i = 0; i < broken.size(); ++i) {
    EXPECT_FALSE(first_ico_image(broken[i]).ok()) << "case " << i;
  }
}

TEST(IcoReader, RejectsWhatIsNotAPng) {
  auto truncated = encode_png(2, 1, kOpaque);
  // Makes sure that stepping back 20 bytes from the end stays inside the vector.
  ASSERT_GT(truncated.size(), 20u);
  // Cut, not resized: a resize by a size the compiler cannot bound reads to it as a huge growth.
  truncated.erase(truncated.end() - 20, truncated.end());
  const std::string bitmap = "BM this is a bitmap";
  // The three inputs fail at different points: the bitmap at the signature, the cut PNG inside
  // libpng because its signature is intact, and the empty input at the length check.
  EXPECT_FALSE(decode_png(std::vector<uint8_t>(bitmap.begin(), bitmap.end())).ok());
  EXPECT_FALSE(decode_png(truncated).ok());
  EXPECT_FALSE(decode_png({}).ok());
}

TEST(IcoReader, SeesTranslucentPixels) {
  const auto image = decode_png(encode_png(2, 1, kSeeThrough));
  ASSERT_TRUE(image.ok()) << image.error();
  // One pixel below 255 is enough to make the image not opaque.
  EXPECT_FALSE(fully_opaque(*image));
}

}  // namespace
}  // namespace pomizell::icon
