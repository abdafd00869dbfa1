/*
 * Checks glob_match against a table: patterns are case-sensitive and must cover the whole text,
 * while a star may match nothing or run across slashes.
 */
#include "glob.h"

#include <gtest/gtest.h>

namespace pomizell::config {
namespace {

// In "aXbYbZc" the second star has to take "YbZ", passing over a later "b" to reach the final "c".
TEST(GlobTest, MatchesWholeTexts) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"sticky-*", "sticky-", true},
      {"sticky-*", "sticky-a1", true},
      {"sticky-*", "Sticky-a1", false},
      {"sticky-*", "my-sticky-a1", false},
      {"*", "", true},
      {"https://h/downloads/*.dmg", "https://h/downloads/a/b.dmg", true},
      {"https://h/downloads/*.dmg", "https://h/downloads/a.dmg?x=1", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

}  // namespace
}  // namespace pomizell::config
