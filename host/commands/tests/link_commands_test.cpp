/*
 * Checks which links are accepted, what text reaches the opener and which failure text each
 * refusal gives. The fake app records opened URLs and can be told to fail.
 */
#include "commands/link_commands.h"

#include <gtest/gtest.h>

#include "build_settings.h"
#include "shell/fake/fake_app.h"

namespace pomizell::commands {
namespace {

TEST(ValidateExternalLinkTest, Table) {
  // The host is lowercased while the path keeps its case. User, port and fragment do not affect
  // the check, but a trailing dot makes a different host. "/pomizell" has no base to resolve
  // against, so it fails in parsing, before the host check.
  struct Case {
    const char* text;
    const char* answer;  // the href opened, or the failure text
  } cases[] = {
      {"https://V.VIDEO.EXAMPLE/AbC?t=1", "https://v.video.example/AbC?t=1"},
      {"https://video.example/watch?v=x", "https://video.example/watch?v=x"},
      {"https://www.video.example/", "https://www.video.example/"},
      {"https://orilune.example/pomizell", "https://orilune.example/pomizell"},
      {"https://www.orilune.example/a#b", "https://www.orilune.example/a#b"},
      {"https://user@orilune.example:8443/x#frag", "https://user@orilune.example:8443/x#frag"},
      {"http://orilune.example/", kLinkUnsafeText},
      {"https://m.video.example/", kLinkUnsafeText},
      {"https://orilune.example./", kLinkUnsafeText},
      {"https://evil.example/", kLinkUnsafeText},
      {"javascript:alert(1)", kLinkUnsafeText},
      {"/pomizell", kLinkUnparsableText},
      {"", kLinkUnparsableText},
  };
  for (const Case& c : cases) {
    auto link = validate_external_link(c.text);
    EXPECT_EQ(link ? link->href() : link.error(), c.answer) << c.text;
  }
}

TEST(OpenExternalUrlTest, HandsTheParsedLinkToTheOpener) {
  shell::FakeApp app;
  ASSERT_TRUE(open_external_url(app, "https://V.VIDEO.EXAMPLE/Path"));
  auto refused = open_external_url(app, "https://elsewhere.example/");
  EXPECT_EQ(refused.error(), kLinkUnsafeText);
  // A single entry shows that the refused link never reached the opener.
  EXPECT_EQ(app.opened_urls(), std::vector<std::string>{"https://v.video.example/Path"});
}

TEST(OpenExternalUrlTest, AnOpenerFailureHasItsOwnText) {
  shell::FakeApp app;
  // Both calls get past parsing, so the error can only come from the opener.
  app.fail(shell::AppOp::kOpenUrl);
  EXPECT_EQ(open_external_url(app, "https://video.example/").error(), kBrowserFailedText);
  EXPECT_EQ(open_game_page(app).error(), kBrowserFailedText);
}

TEST(OpenGamePageTest, OpensTheServerOriginsGamePage) {
  shell::FakeApp app;
  ASSERT_TRUE(open_game_page(app));
  // The opener gets the parsed page's href, so this also needs kServerOrigin to be written in its
  // serialized form.
  EXPECT_EQ(app.opened_urls(),
            std::vector<std::string>{std::string(build_settings::kServerOrigin) + "/pomizell"});
}

}  // namespace
}  // namespace pomizell::commands
