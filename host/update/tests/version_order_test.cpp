/*
 * Runs pairs of semantic versions through the comparison in both directions, and checks that build
 * metadata neither affects the rank nor appears in the version text.
 */
#include "update/version_order.h"

#include <gtest/gtest.h>

namespace pomizell::update {
namespace {

// Dereferences the parse result unchecked, so pass only texts that parse.
config::SemanticVersion v(const char* text) { return *config::parse_semantic_version(text); }

struct OrderCase {
  const char* lower;
  const char* higher;
};

class VersionOrder : public ::testing::TestWithParam<OrderCase> {};

// Swapping the arguments must swap the sign as well. The pair 0.7.9 and 0.7.10 would fail if the
// numbers were compared as text.
TEST_P(VersionOrder, RanksByPrecedence) {
  EXPECT_TRUE(compare_versions(v(GetParam().lower), v(GetParam().higher)) < 0);
  EXPECT_TRUE(compare_versions(v(GetParam().higher), v(GetParam().lower)) > 0);
}

// The chain of the semantic-versioning rules, plus number-against-text comparisons.
INSTANTIATE_TEST_SUITE_P(
    Chain, VersionOrder,
    ::testing::Values(OrderCase{"0.7.31", "0.7.32"}, OrderCase{"0.7.31", "0.8.0"},
                      OrderCase{"0.9.99", "1.0.0"}, OrderCase{"0.7.9", "0.7.10"},
                      OrderCase{"1.0.0-alpha", "1.0.0-alpha.1"},
                      OrderCase{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
                      OrderCase{"1.0.0-alpha.beta", "1.0.0-beta"},
                      OrderCase{"1.0.0-beta.2", "1.0.0-beta.11"}, OrderCase{"1.0.0-rc.1", "1.0.0"},
                      OrderCase{"0.7.31", "0.7.32-rc.1"}));

// Equal rank does not mean equal text: the two versions compare as 0 although only one carries
// metadata.
TEST(VersionOrder, BuildMetadataDoesNotCount) {
  EXPECT_TRUE(compare_versions(v("0.7.31+build.5"), v("0.7.31")) == 0);
  EXPECT_EQ(version_text(v("0.7.32-beta.1+abc")), "0.7.32-beta.1");
}

}  // namespace
}  // namespace pomizell::update
