/*
 * Checks the version parser on plain, fully suffixed and malformed texts.
 */
#include "semver.h"

#include <gtest/gtest.h>

namespace pomizell::config {
namespace {

TEST(SemanticVersionTest, ParsesTheProgramVersion) {
  auto version = parse_semantic_version("0.7.31");
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, (SemanticVersion{0, 7, 31, "", ""}));
}

// The build part is split off at the plus sign before the pre-release is read, so "rc.1" must not
// carry any of it.
TEST(SemanticVersionTest, ParsesPreReleaseAndBuild) {
  auto version = parse_semantic_version("1.2.3-rc.1+exp.sha.5114f85");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->pre_release, "rc.1");
  EXPECT_EQ(version->build, "exp.sha.5114f85");
}

// Each text breaks one rule, such as a missing number, a leading zero or an empty identifier.
TEST(SemanticVersionTest, RefusesMalformedTexts) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01",
                           "1.2.3+", "1..3", "v1.2.3", "1.2.3-a..b"}) {
    EXPECT_FALSE(parse_semantic_version(text)) << text;
  }
}

}  // namespace
}  // namespace pomizell::config
