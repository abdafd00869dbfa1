#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "url/percent_encoding.h"

namespace pomizell::url {
namespace {

struct Utf8Case {
  std::string bytes;
  size_t valid_prefix;
  std::string cleaned;
};

// Invalid bytes before, across and after the eight-byte ASCII steps, each replaced by the
// maximal-subpart rule; the copy-free form answers the same as the copying one.
TEST(Utf8, ValidPrefixAndReplacementCharacters) {
  const std::string ascii = "{\"status\":200,\"body\":\"ok\"}";
  const std::string korean = "포미젤 " + ascii + " 알림";
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Utf8Case> cases = {
      {"", 0, ""},
      {ascii, ascii.size(), ascii},
      {korean, korean.size(), korean},
      {"\xFF", 0, fffd},
      {"abcdefgh\xFFijklmnop", 8, "abcdefgh" + fffd + "ijklmnop"},
      {"abcdefghi\x80", 9, "abcdefghi" + fffd},
      {"abcdefg\xC3\xA9xyz", 12, "abcdefg\xC3\xA9xyz"},
      {"abcdefg\xC3", 7, "abcdefg" + fffd},
      {"\xE2\x82 ok", 0, fffd + " ok"},
      {"\xC0\xAF", 0, fffd + fffd},
      {"\xED\xA0\x80", 0, fffd + fffd + fffd},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98", 4, "\xF0\x9F\x98\x80" + fffd},
      {std::string("a\0b", 3), 3, std::string("a\0b", 3)},
  };
  for (const Utf8Case& test : cases) {
    EXPECT_EQ(valid_utf8_prefix(test.bytes), test.valid_prefix) << test.bytes;
    EXPECT_EQ(to_valid_utf8(test.bytes), test.cleaned) << test.bytes;
    EXPECT_EQ(make_valid_utf8(test.bytes), test.cleaned) << test.bytes;
  }
}

}  // namespace
}  // namespace pomizell::url
