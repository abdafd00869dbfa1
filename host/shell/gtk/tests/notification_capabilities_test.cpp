// The notification server's capabilities: kept when the server that answered owns the name as the
// answer comes in, also when the question went out before it took the name; an answer of a server
// replaced meanwhile is handed to the waiters and not kept.
#include "shell/gtk/notification_capabilities.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pomizell::shell::gtk {
namespace {

ServerReply answer_from(const std::string& sender, std::vector<const char*> names) {
  ServerReply reply;
  reply.sender = sender;
  reply.values = GVariantPtr::sink(
      g_variant_new("(@as)", g_variant_new_strv(names.data(), static_cast<gssize>(names.size()))));
  return reply;
}

TEST(NotificationCapabilitiesTest, KeepsTheAnswerOnlyWhenItsServerOwnsTheName) {
  struct Case {
    const char* sender;
    const char* owner;
    bool kept;
  };
  for (const Case& c :
       {Case{":1.7", ":1.7", true}, Case{":1.5", ":1.7", false}, Case{":1.7", "", false}}) {
    NotificationCapabilities capabilities;
    std::vector<Capabilities> heard;
    EXPECT_TRUE(capabilities.wait([&](Result<Capabilities> answer) {
      ASSERT_TRUE(answer);
      heard.push_back(*answer);
    }));
    EXPECT_FALSE(capabilities.wait([&](Result<Capabilities> answer) { heard.push_back(*answer); }))
        << "one question in flight";

    capabilities.answered(answer_from(c.sender, {"body", "actions"}), c.owner);
    EXPECT_EQ(heard, (std::vector<Capabilities>(2, {"body", "actions"}))) << c.sender;
    EXPECT_EQ(capabilities.known() != nullptr, c.kept) << c.sender << " owner " << c.owner;
  }
}

TEST(NotificationCapabilitiesTest, AFailedQuestionAnswersItsErrorAndAnotherServerIsAskedAgain) {
  NotificationCapabilities capabilities;
  std::string error;
  ASSERT_TRUE(capabilities.wait([&](Result<Capabilities> answer) { error = answer.error(); }));
  capabilities.answered(ServerReply{}, ":1.7");
  EXPECT_EQ(error, kNoServerText);
  EXPECT_FALSE(capabilities.known());

  ASSERT_TRUE(capabilities.wait([](Result<Capabilities>) {}));
  capabilities.answered(answer_from(":1.7", {"body"}), ":1.7");
  ASSERT_TRUE(capabilities.known());
  capabilities.forget();
  EXPECT_FALSE(capabilities.known());
  EXPECT_TRUE(capabilities.wait([](Result<Capabilities>) {})) << "asked again";
}

}  // namespace
}  // namespace pomizell::shell::gtk
