// The checks of a notification request: bytes of UTF-8, blank titles, alert id characters.
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "notifications/notification_request.h"

namespace pomizell::notifications {
namespace {

// One row of the table. The name serves both as the test's suffix and as its printed value, so it
// must be unique and use only letters, digits and underscores.
struct Case {
  const char* name;
  DesktopNotificationRequest request;
  std::optional<std::string> failure;  // nothing: the request passes
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of dumping the
// object's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Counts pieces, not bytes: 54 times the 3-byte kHangul makes 162 bytes, over the title's 160,
// while 53 make 159.
std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kHangul = "가";  // 3 bytes
const std::string kIdeographicSpace = "\u3000";
// Samples of the accepted id characters: a lower and an upper case letter, both ends of the
// digits, and the punctuation.
const std::string kIdChars = "aZ09-._:";

class RequestCheck : public ::testing::TestWithParam<Case> {};

TEST_P(RequestCheck, AnswersAsTheTableSays) {
  const Case& c = GetParam();
  Status checked = check_notification_request(c.request);
  if (c.failure) {
    // Stops the test here on an unexpected pass, so error is not read from a status that holds
    // none.
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), *c.failure);
  } else {
    EXPECT_TRUE(checked) << checked.error();
  }
}

// Limits are tested in pairs, the last accepted size and the first refused one: 160 and 161 bytes
// for titles, 1000 and 1001 for bodies, 240 and 241 for ids. The row with all fields empty breaks
// both rules and expects the text error, which pins the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestCheck,
    ::testing::Values(
        Case{"plain", {"새 게임방!", "들어와!", "room-a-1"}, std::nullopt},
        Case{"blanks_around_a_word", {" \t가 \u3000", "", "a"}, std::nullopt},
        Case{"empty_body", {"제목", "", "a"}, std::nullopt},
        Case{"title_160_bytes", {repeat("a", 160), "", "a"}, std::nullopt},
        Case{"title_161_bytes", {repeat("a", 161), "", "a"}, kInvalidTextsText},
        Case{"title_53_hangul_159_bytes", {repeat(kHangul, 53), "", "a"}, std::nullopt},
        Case{"title_54_hangul_162_bytes", {repeat(kHangul, 54), "", "a"}, kInvalidTextsText},
        Case{"title_160_bytes_mostly_blank", {repeat(" ", 159) + "a", "", "a"}, std::nullopt},
        Case{"title_empty", {"", "b", "a"}, kInvalidTextsText},
        Case{"title_spaces_and_tabs", {" \t \n\r\v\f", "b", "a"}, kInvalidTextsText},
        Case{"title_ideographic_spaces",
             {repeat(kIdeographicSpace, 3), "b", "a"},
             kInvalidTextsText},
        Case{"title_other_unicode_blanks",
             {"\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u0085", "b", "a"},
             kInvalidTextsText},
        Case{"title_zero_width_space_is_not_white_space", {"\u200b", "", "a"}, std::nullopt},
        Case{"body_1000_bytes", {"t", repeat("b", 1000), "a"}, std::nullopt},
        Case{"body_1001_bytes", {"t", repeat("b", 1001), "a"}, kInvalidTextsText},
        Case{"texts_checked_before_the_id", {"", "", ""}, kInvalidTextsText},
        Case{"id_empty", {"t", "b", ""}, kInvalidAlertIdText},
        Case{"id_240", {"t", "b", repeat("a", 240)}, std::nullopt},
        Case{"id_241", {"t", "b", repeat("a", 241)}, kInvalidAlertIdText},
        Case{"id_every_kind_of_character",
             {"t", "b", "settings-test-1712345678901" + kIdChars},
             std::nullopt},
        Case{"id_with_a_blank", {"t", "b", "room a"}, kInvalidAlertIdText},
        Case{"id_with_a_slash", {"t", "b", "room/a"}, kInvalidAlertIdText},
        Case{"id_with_hangul", {"t", "b", "알림"}, kInvalidAlertIdText}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The cut sequence lacks only its last byte: with it the three bytes are one blank, without it
// they no longer decode to a blank and count as visible.
TEST(VisibleCharacter, MalformedBytesCountAsCharacters) {
  EXPECT_TRUE(has_visible_character("\xff"));
  EXPECT_TRUE(has_visible_character(" \xe3\x80"));  // a cut ideographic space
  EXPECT_FALSE(has_visible_character(" \xe3\x80\x80"));
}

}  // namespace
}  // namespace pomizell::notifications
