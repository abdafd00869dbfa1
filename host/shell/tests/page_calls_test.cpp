#include "shell/page_calls.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/fake/fake_app.h"

namespace pomizell::shell {
namespace {

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

// Counts every answer of one call.
class CountingResponder final : public Responder {
 public:
  void resolve(const Json& value) override {
    std::lock_guard lock(mutex_);
    ++answers_;
    value_ = value;
  }
  void reject(const std::string& text) override {
    std::lock_guard lock(mutex_);
    ++answers_;
    error_ = text;
  }
  int answers() const { return answers_; }
  const Json& value() const { return value_; }
  const std::optional<std::string>& error() const { return error_; }

 private:
  std::mutex mutex_;
  int answers_ = 0;
  Json value_;
  std::optional<std::string> error_;
};

config::AppContext test_context() {
  static const uint8_t pixels[4] = {};
  auto context = config::build_app_context(assets::AssetTable(), {pixels, 1, 1});
  if (!context) throw std::runtime_error(context.error());
  return std::move(*context);
}

class PageCallsTest : public ::testing::Test {
 protected:
  PageCallsTest() : context_(test_context()), calls_(app_, context_, true) {
    WindowOptions options;
    options.label = "main";
    main_ = app_.add_window(options);
    calls_.set_host_commands([this](App&, Invocation& call) {
      if (call.command != "native_notification_available") return false;
      host_calls_.push_back(call.command);
      call.responder->resolve(true);
      return true;
    });
  }

  // One message from the main frame of the window's local page, handled on the UI thread.
  std::shared_ptr<CountingResponder> send(std::string_view message, bool local_page = true,
                                          std::string_view key = kKey) {
    auto responder = std::make_shared<CountingResponder>();
    const std::string text = std::string(key) + std::string(message);
    app_.run_on_ui([&] { calls_.handle({main_, local_page, kKey}, text, responder); });
    return responder;
  }

  FakeApp app_;
  config::AppContext context_;
  PageCalls calls_;
  FakeWindowPtr main_;
  std::vector<std::string> host_calls_;
};

std::string nested_args(int depth) {
  std::string value = std::string(static_cast<std::size_t>(depth - 2), '[') +
                      std::string(static_cast<std::size_t>(depth - 2), ']');
  return R"({"command":"native_notification_available","args":{"a":)" + value + "}}";
}

struct RefusalCase {
  std::string name;
  std::string message;
  std::string expected;
};

TEST_F(PageCallsTest, RefusesWhatItCannotReadOrAdmitAndAnswersOnce) {
  const std::string malformed(kMalformedCallText);
  const std::vector<RefusalCase> cases = {
      {"not JSON", "{", malformed},
      {"not an object", "[1]", malformed},
      {"no command", R"({"args":{}})", malformed},
      {"a command that is no string", R"({"command":1})", malformed},
      {"a NUL byte", std::string("{\"command\":\"x\"}\0{}", 18), malformed},
      {"the command named twice",
       R"({"command":"native_notification_available","command":"close_current_window"})",
       malformed},
      {"a key repeated in the arguments",
       R"({"command":"native_notification_available","args":{"a":1,"a":2}})", malformed},
      {"65 levels", nested_args(65), std::string(kTooDeepCallText)},
      {"100,000 levels", nested_args(100'000), std::string(kTooDeepCallText)},
      {"arguments that are no object", R"({"command":"native_notification_available","args":1})",
       "명령 인자는 객체여야 해요: native_notification_available"},
      {"a lone surrogate in an argument",
       R"({"command":"shell:event/listen","args":{"event":"a\ud800"}})",
       "명령 shell:event/listen의 인자 event을(를) 읽지 못했어요: 짝이 없는 서로게이트 문자가 "
       "있어요."},
      {"an unknown host command", R"({"command":"Close_current_window"})",
       "없는 명령이에요: Close_current_window"},
      {"a facility command no set grants", R"({"command":"shell:window/close"})",
       "이 창에서는 쓸 수 없는 명령이에요: shell:window/close"},
  };
  for (const RefusalCase& test : cases) {
    auto answer = send(test.message);
    EXPECT_EQ(answer->answers(), 1) << test.name;
    EXPECT_EQ(answer->error(), test.expected) << test.name;
  }
  EXPECT_TRUE(host_calls_.empty());
}

TEST_F(PageCallsTest, TenAndSixtyFourLevelsAreRead) {
  for (int depth : {10, 64}) {
    auto answer = send(nested_args(depth));
    EXPECT_EQ(answer->answers(), 1) << depth;
    EXPECT_FALSE(answer->error()) << depth << ": " << answer->error().value_or("");
  }
  EXPECT_EQ(host_calls_.size(), 2u);
}

TEST_F(PageCallsTest, OnlyTheMainFrameOfALocalPageIsHeard) {
  const std::string call = R"({"command":"native_notification_available"})";
  auto no_key = send(call, true, "");
  EXPECT_EQ(no_key->error(), std::string(kNotMainFrameText));
  auto wrong_key = send(call, true, "ffffffffffffffffffffffffffffffff");
  EXPECT_EQ(wrong_key->error(), std::string(kNotMainFrameText));
  // A page from elsewhere is refused before its message is read, however deep it is.
  auto foreign = send(nested_args(100'000), false);
  EXPECT_EQ(foreign->error(), std::string(kForeignPageText));
  EXPECT_TRUE(host_calls_.empty());

  auto main_frame = send(call);
  EXPECT_EQ(main_frame->value(), true);
  EXPECT_EQ(host_calls_.size(), 1u);
}

TEST_F(PageCallsTest, ShellFacilitiesRunOnTheCallingWindow) {
  auto hidden = send(R"({"command":"shell:window/hide"})");
  EXPECT_EQ(hidden->answers(), 1);
  EXPECT_FALSE(hidden->error());
  EXPECT_FALSE(main_->state().visible);

  auto listened =
      send(R"({"command":"shell:event/listen","args":{"event":"desktop-sync-request"}})");
  ASSERT_TRUE(listened->value().is_number_unsigned());
  const auto id = listened->value().get<uint64_t>();
  EXPECT_EQ(main_->page_listeners().at(id), "desktop-sync-request");
  send(R"({"command":"shell:event/unlisten","args":{"id":)" + std::to_string(id) + "}}");
  EXPECT_TRUE(main_->page_listeners().empty());

  auto version = send(R"({"command":"shell:app/version"})");
  EXPECT_EQ(version->value(), "0.7.31");

  auto outside = send(R"({"command":"shell:opener/open_url","args":{"url":"file:///etc/passwd"}})");
  EXPECT_EQ(outside->answers(), 1);
  EXPECT_TRUE(outside->error());
  EXPECT_TRUE(app_.opened_urls().empty());
}

TEST_F(PageCallsTest, AnAddressAWindowWouldGoToOpensUnderTheOpenersOwnRules) {
  WindowOptions sticky_options;
  sticky_options.label = "sticky-a1";
  FakeWindowPtr sticky = app_.add_window(sticky_options);
  const std::string in_scope = "https://orilune.example/downloads/pomizell.dmg";
  struct Case {
    const Window& window;
    bool local_page;
    std::string url;
    std::string error;  // "" when it opens
  };
  const std::vector<Case> cases = {
      {*main_, true, in_scope, ""},
      {*main_, true, "https://elsewhere.example/",
       "열 수 없는 주소예요: https://elsewhere.example/"},
      {*main_, false, in_scope, "이 창에서는 쓸 수 없는 명령이에요: shell:opener/open_url"},
      {*sticky, true, in_scope, ""},
      {*sticky, true, "http://orilune.example/downloads/pomizell.dmg",
       "열 수 없는 주소예요: http://orilune.example/downloads/pomizell.dmg"},
  };
  for (const Case& c : cases) {
    const Status opened = calls_.open_url_for_page(c.window, c.local_page, c.url);
    EXPECT_EQ(opened ? "" : opened.error(), c.error) << c.window.label() << " " << c.url;
  }
  EXPECT_EQ(app_.opened_urls(), (std::vector<std::string>{in_scope, in_scope}));

  PageCalls without_opener(app_, context_, false);
  EXPECT_EQ(without_opener.open_url_for_page(*main_, true, in_scope).error(),
            "없는 명령이에요: shell:opener/open_url");
}

}  // namespace
}  // namespace pomizell::shell
