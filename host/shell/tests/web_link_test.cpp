// The URL opener's gate: http and https addresses go on in their standard form; nothing else does.
#include "shell/web_link.h"

#include <gtest/gtest.h>

namespace pomizell::shell {
namespace {

TEST(WebLink, OnlyHttpAndHttpsGoToTheBrowser) {
  struct Row {
    const char* address;
    std::optional<std::string> opened;
  };
  const Row rows[] = {
      {"https://orilune.example/pomizell?x=1#top", "https://orilune.example/pomizell?x=1#top"},
      {"http://orilune.example", "http://orilune.example/"},
      {"HTTPS://Orilune.Example/", "https://orilune.example/"},
      // Tabs and newlines are dropped by the parser; the desktop gets what was checked.
      {"ht\ttps://orilune.example/", "https://orilune.example/"},
      {"  https://orilune.example/  ", "https://orilune.example/"},
      {"file:///etc/passwd", std::nullopt},
      {"smb://share.example/public", std::nullopt},
      {"ssh://pomi@orilune.example", std::nullopt},
      {"mailto:pomi@orilune.example", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"pomizell://localhost/index.html", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"https://", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(web_link(row.address), row.opened) << row.address;
}

}  // namespace
}  // namespace pomizell::shell
