// The page's notification texts cut to the host command's limits, never inside a character.
#include "shell/toast_limits.h"

#include <gtest/gtest.h>

namespace pomizell::shell {
namespace {

std::string repeat(std::string_view piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ToastLimits, CutsAtTheLastWholeCharacterWithinTheLimit) {
  struct Row {
    const char* name;
    std::string text;
    size_t limit;
    std::string kept;
  };
  const Row rows[] = {
      {"within the limit", "알림", 160, "알림"},
      {"exactly at the limit", repeat("a", 160), 160, repeat("a", 160)},
      {"one byte over", repeat("a", 161), 160, repeat("a", 160)},
      // 54 Hangul syllables are 162 bytes: the 54th would cross 160.
      {"Hangul across the limit", repeat("가", 54), 160, repeat("가", 53)},
      {"Hangul ending at the limit", "a" + repeat("가", 53) + "가", 160, "a" + repeat("가", 53)},
      // A four-byte emoji that starts at byte 158 does not fit; the two bytes before it stay.
      {"emoji across the limit", repeat("a", 158) + "🐣b", 160, repeat("a", 158)},
      {"two-byte letter ending at the limit", repeat("a", 158) + "é" + "z", 160,
       repeat("a", 158) + "é"},
      {"body over its limit", repeat("ㅋ", 400), 1000, repeat("ㅋ", 333)},
      {"not UTF-8: cut by bytes", std::string(170, '\x80'), 160, std::string(160, '\x80')},
      {"empty", "", 160, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cut_at_code_point(row.text, row.limit), row.kept) << row.name;
  }
}

TEST(ToastLimits, TitleAndBodyGetTheHostCommandsLimits) {
  Toast toast = within_toast_limits(repeat("가", 60), repeat("b", 1200));
  EXPECT_EQ(toast.title, repeat("가", 53));
  EXPECT_EQ(toast.body, repeat("b", 1000));
  Toast short_one = within_toast_limits(" 제목 ", "");
  EXPECT_EQ(short_one.title, " 제목 ");
  EXPECT_EQ(short_one.body, "");
}

}  // namespace
}  // namespace pomizell::shell
