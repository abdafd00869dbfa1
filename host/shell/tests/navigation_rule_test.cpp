#include "shell/navigation_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pomizell::shell {
namespace {

constexpr char kLocal[] = "pomizell://localhost";
constexpr char kServer[] = "https://orilune.example";

using enum NavigationVerdict;

struct Case {
  const char* target;
  NavigationVerdict local;         // in a local window, with or without a person's click
  NavigationVerdict reply_script;  // in the reply window, by its script, a redirect or a frame
  NavigationVerdict reply_click;   // in the reply window on the server, by a person's click
};

const char* name_of(NavigationVerdict verdict) {
  switch (verdict) {
    case kAllow:
      return "allow";
    case kOpenInBrowser:
      return "open in browser";
    case kRefuse:
      return "refuse";
  }
  return "?";
}

TEST(NavigationRule, EachWindowStaysInItsOriginAndHandsWebAddressesToTheOpener) {
  const std::vector<Case> cases = {
      // The local origin's own pages, and a download made from the page's own data.
      {"pomizell://localhost/index.html", kAllow, kRefuse, kRefuse},
      {"pomizell://localhost/index.html#sticky/a1", kAllow, kRefuse, kRefuse},
      {"pomizell://localhost", kAllow, kRefuse, kRefuse},
      {"blob:pomizell://localhost/4f1c", kAllow, kRefuse, kRefuse},
      // The local scheme under another host, port or user is not the local origin.
      {"pomizell://elsewhere/index.html", kRefuse, kRefuse, kRefuse},
      {"pomizell://localhost:8080/index.html", kRefuse, kRefuse, kRefuse},
      {"pomizell://user@localhost/index.html", kRefuse, kRefuse, kRefuse},
      // The server origin: the reply window's own; elsewhere an address for the browser.
      {"https://orilune.example/pomizell?desktopReply=1", kOpenInBrowser, kAllow, kAllow},
      {"https://ORILUNE.example:443/pomizell/other", kOpenInBrowser, kAllow, kAllow},
      {"blob:https://orilune.example/77aa", kRefuse, kAllow, kAllow},
      // Another https origin: the reply page follows it in place; a click there goes to the
      // opener. Plain http and addresses with credentials go nowhere from the reply window.
      {"https://orilune.example:8443/pomizell", kOpenInBrowser, kAllow, kOpenInBrowser},
      {"https://www.orilune.example/downloads/app.dmg", kOpenInBrowser, kAllow, kOpenInBrowser},
      {"https://elsewhere.example/form?x=1", kOpenInBrowser, kAllow, kOpenInBrowser},
      {"http://orilune.example/pomizell", kOpenInBrowser, kRefuse, kRefuse},
      {"http://elsewhere.example/", kOpenInBrowser, kRefuse, kRefuse},
      {"https://user:secret@orilune.example/", kOpenInBrowser, kRefuse, kRefuse},
      {"https://user@elsewhere.example/", kOpenInBrowser, kRefuse, kRefuse},
      // Anything that is no web address stays refused everywhere.
      {"about:blank", kRefuse, kRefuse, kRefuse},
      {"about:srcdoc", kRefuse, kRefuse, kRefuse},
      {"data:text/html,<p>hi</p>", kRefuse, kRefuse, kRefuse},
      {"javascript:alert(1)", kRefuse, kRefuse, kRefuse},
      {"file:///etc/passwd", kRefuse, kRefuse, kRefuse},
      {"blob:https://elsewhere.example/1", kRefuse, kRefuse, kRefuse},
      {"mailto:someone@example.com", kRefuse, kRefuse, kRefuse},
      {"ftp://orilune.example/", kRefuse, kRefuse, kRefuse},
      {"https://", kRefuse, kRefuse, kRefuse},
      {"not a url", kRefuse, kRefuse, kRefuse},
      {"", kRefuse, kRefuse, kRefuse},
  };
  for (const Case& c : cases) {
    for (bool gesture : {false, true}) {
      EXPECT_EQ(name_of(decide_navigation({kLocal, c.target, true, gesture})), name_of(c.local))
          << "local window, " << (gesture ? "click: " : "script: ") << c.target;
    }
    EXPECT_EQ(name_of(decide_navigation({kServer, c.target, false, false})),
              name_of(c.reply_script))
        << "reply window, script: " << c.target;
    EXPECT_EQ(name_of(decide_navigation({kServer, c.target, false, true, kServer})),
              name_of(c.reply_click))
        << "reply window, click: " << c.target;
  }
}

TEST(NavigationRule, AClickInTheReplyWindowStaysWithinTheOriginItShows) {
  constexpr char kShown[] = "https://www.orilune.example/pomizell?desktopReply=1";
  const std::vector<std::pair<const char*, NavigationVerdict>> cases = {
      {"https://www.orilune.example/pomizell/next", kAllow},
      {"https://orilune.example/pomizell", kAllow},
      {"https://elsewhere.example/", kOpenInBrowser},
      {"https://www.orilune.example:8443/", kOpenInBrowser},
      {"http://www.orilune.example/pomizell/next", kRefuse},
      {"https://user:secret@www.orilune.example/", kRefuse},
  };
  for (const auto& [target, verdict] : cases) {
    EXPECT_EQ(name_of(decide_navigation({kServer, target, false, true, kShown})), name_of(verdict))
        << target;
  }
  // What is shown counts only as a plain https address.
  for (const char* shown :
       {"", "http://www.orilune.example/", "https://u:p@www.orilune.example/"}) {
    EXPECT_EQ(decide_navigation({kServer, "https://www.orilune.example/", false, true, shown}),
              kOpenInBrowser)
        << shown;
  }
}

TEST(NavigationRule, AnOriginWithoutHostHoldsNothing) {
  for (const char* home : {"", "about:blank", "data:,x"}) {
    EXPECT_FALSE(is_within_origin("about:blank", home)) << home;
    EXPECT_FALSE(is_within_origin(home, home)) << home;
  }
}

}  // namespace
}  // namespace pomizell::shell
