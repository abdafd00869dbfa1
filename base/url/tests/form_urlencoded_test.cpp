#include "url/form_urlencoded.h"

#include <gtest/gtest.h>

namespace pomizell::url {
namespace {

struct FormCase {
  std::string input;
  NameValuePairs expected;
};

TEST(FormUrlencoded, ParsesPiecesByTheStandardsRules) {
  const std::vector<FormCase> cases = {
      {"", {}},
      {"view=overlay", {{"view", "overlay"}}},
      {"view=overlay&", {{"view", "overlay"}}},
      {"&&a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
      {"name", {{"name", ""}}},
      {"=", {{"", ""}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      {"a%2Bb=%2b", {{"a+b", "+"}}},
      {"path=firefly%2Foverlay", {{"path", "firefly/overlay"}}},
      {"v=%6Fverlay", {{"v", "overlay"}}},
      {"bad=%zz%4", {{"bad", "%zz%4"}}},
      {"x=%FF", {{"x", "\xEF\xBF\xBD"}}},
      {"x=%C3%A9", {{"x", "\xC3\xA9"}}},
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
  };
  for (const FormCase& test : cases) {
    EXPECT_EQ(parse_form_urlencoded(test.input), test.expected) << test.input;
  }
}

}  // namespace
}  // namespace pomizell::url
