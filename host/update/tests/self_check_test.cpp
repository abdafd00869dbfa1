// The self-check of a build: run from its open file with the flag, it must write the one line and
// exit 0 within the limit. A build that cannot start here, says something else, fails or answers
// late is refused, and a child past the limit is killed rather than waited for.
#include "update/self_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "self_check_programs.h"

namespace pomizell::update {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDoesNotStart =
    "내려받은 프로그램이 이 컴퓨터에서 시작되지 않아서 설치하지 않아요.";

Status check(const char* program, std::chrono::milliseconds limit = kSelfCheckLimit) {
  UniqueFd file(::open(program, O_RDONLY | O_CLOEXEC));
  if (!file) return fail(std::string("cannot open ") + program);
  return check_answers_self_check(file.get(), limit);
}

TEST(SelfCheck, TheBuildThatAnswersAsTheProgramDoesPasses) {
  Status answered = check(testing::kAnsweringProgram);
  EXPECT_TRUE(answered) << answered.error();
}

struct RefusedCase {
  const char* name;
  const char* program;
};

class SelfCheckRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SelfCheckRefusal, IsRefusedWithTheText) {
  Status answered = check(GetParam().program);
  ASSERT_FALSE(answered);
  EXPECT_EQ(answered.error(), kDoesNotStart);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, SelfCheckRefusal,
    ::testing::Values(RefusedCase{"MissingLibrary", testing::kMissingLibraryProgram},
                      RefusedCase{"MissingInterpreter", testing::kMissingInterpreterProgram},
                      RefusedCase{"ExitsOne", testing::kFailingProgram},
                      // Programs that exit 0 with no line, or with another line (the flag).
                      RefusedCase{"SaysNothing", "/bin/true"},
                      RefusedCase{"SaysSomethingElse", "/bin/echo"}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.name; });

TEST(SelfCheck, AnAnswerPastTheLimitIsRefusedAtTheLimit) {
  const auto started = std::chrono::steady_clock::now();
  Status answered = check(testing::kLateProgram, 300ms);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(answered);
  EXPECT_EQ(answered.error(), kDoesNotStart);
  EXPECT_LT(took, 900ms) << "the check waited for the late answer";
  // Within a limit it can keep, the same build passes.
  EXPECT_TRUE(check(testing::kLateProgram, 10s));
}

TEST(SelfCheck, OnlyTheFlagAloneAsksForIt) {
  using Arguments = std::vector<std::string_view>;
  EXPECT_TRUE(asks_for_self_check(Arguments{"--self-check"}));
  EXPECT_FALSE(asks_for_self_check(Arguments{}));
  EXPECT_FALSE(asks_for_self_check(Arguments{"--self-check", "more"}));
  EXPECT_FALSE(asks_for_self_check(Arguments{"--self-check=1"}));
  EXPECT_FALSE(asks_for_self_check(Arguments{"-self-check"}));
}

}  // namespace
}  // namespace pomizell::update
