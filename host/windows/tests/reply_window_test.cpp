/*
 * Checks the opening of the reply window: the code is tested first, an earlier reply window is
 * destroyed, and a hidden remote window is built that carries the code in a script and shows
 * itself when its page has loaded. Most tests go through open_reply_popup and read the options and
 * window state recorded by the fake app. Load watchdogs started on the way are held by the gate,
 * so they do not touch the windows while a test body runs.
 */
#include "windows/reply_window.h"

#include <gtest/gtest.h>

#include "build_settings.h"
#include "layout/tests/layout_test_support.h"
#include "shell/fake/fake_app.h"
#include "windows/tests/watchdog_gate.h"

namespace pomizell::windows {
namespace {

using layout::testing_support::register_layout_state;
using layout::testing_support::stored_layout;
using testing_support::WatchdogGate;

class ReplyWindowTest : public ::testing::Test {
 protected:
  ReplyWindowTest() { register_layout_state(app); }

  shell::FakeApp app;
  // Declared after the app and therefore destroyed before it, so no watchdog is left looking at an
  // app that is gone.
  WatchdogGate gate;
};

struct CodeCase {
  const char* name;
  std::string code;
  bool accepted;
};

// Each code gets a fresh app, which is why a refused code can be checked against an empty list of
// created windows.
class AccessCodeTest : public ReplyWindowTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(AccessCodeTest, OnlySixAsciiDigitsOpenTheWindow) {
  const CodeCase& c = GetParam();
  // The check alone and the whole opening must agree on every code.
  EXPECT_EQ(is_access_code(c.code), c.accepted);
  Status opened = open_reply_popup(app, c.code);
  EXPECT_EQ(opened.ok(), c.accepted);
  if (c.accepted) {
    EXPECT_NE(app.window(kReplyWindowLabel), nullptr);
  } else {
    EXPECT_EQ(opened.error(), "답장 확인 암호는 숫자 6자리여야 해요.");
    EXPECT_TRUE(app.created_windows().empty());
  }
}

// The names become part of the test names, so they must be unique and made of ASCII letters,
// digits and underscores. The fullwidth case is two digits in six bytes: a check of the byte
// length alone would let it through. The other-script case is six digits in twelve bytes, so
// counting characters would not do either.
INSTANTIATE_TEST_SUITE_P(
    Codes, AccessCodeTest,
    ::testing::Values(CodeCase{"six_digits", "123456", true}, CodeCase{"zeros", "000000", true},
                      CodeCase{"empty", "", false}, CodeCase{"five_digits", "12345", false},
                      CodeCase{"seven_digits", "1234567", false},
                      CodeCase{"a_letter", "12a456", false}, CodeCase{"a_blank", "12 456", false},
                      // Arabic-Indic digits: six digits, but not ASCII ones.
                      CodeCase{"other_script_digits",
                               "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5\xd9\xa6", false},
                      CodeCase{"fullwidth_digits", "\xef\xbc\x91\xef\xbc\x92", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(ReplyWindowTest, BuildsAHiddenCentredRemoteWindowWithTheCodeScript) {
  // The leading zero must survive, so the code has to be handled as text and not as a number.
  ASSERT_TRUE(open_reply_popup(app, "012345"));
  ASSERT_EQ(app.created_windows().size(), 1u);
  const shell::WindowOptions options = app.created_windows().front();
  EXPECT_EQ(options.label, "pomizell-reply");
  EXPECT_EQ(options.title, "포미의 답장");
  auto* page = std::get_if<shell::RemotePage>(&options.page);
  // get_if gives null when the page is of another kind, so the test has to stop here before the
  // pointer is used.
  ASSERT_NE(page, nullptr) << "the reply page is remote: no bridge";
  EXPECT_EQ(page->url, std::string(build_settings::kServerOrigin) + "/pomizell?desktopReply=1");
  EXPECT_EQ(options.width, 1180);
  EXPECT_EQ(options.height, 820);
  EXPECT_EQ(options.min_width, 820);
  EXPECT_EQ(options.min_height, 620);
  EXPECT_TRUE(options.centered);
  EXPECT_FALSE(options.visible);
  EXPECT_TRUE(options.decorations);
  EXPECT_TRUE(options.resizable);
  EXPECT_FALSE(options.skip_taskbar);
  EXPECT_FALSE(options.always_on_top);
  EXPECT_FALSE(options.transparent);
  ASSERT_EQ(options.main_frame_scripts.size(), 1u);
  EXPECT_EQ(options.main_frame_scripts[0],
            reply_code_script(build_settings::kServerOrigin, "012345"));
  // The window is built hidden and only a finished load shows it; until then the watchdog is what
  // would clear it away.
  EXPECT_FALSE(app.fake_window(kReplyWindowLabel)->state().visible);
  EXPECT_TRUE(gate.wait_for_waiting(1)) << "a load watchdog watches the new window";
}

TEST_F(ReplyWindowTest, TheScriptComparesTheOriginAndMakesTheCodeReadOnly) {
  // The script is searched as text, not run. The origin and the code must both appear as quoted
  // string literals, the code as a property value that cannot be written.
  std::string script = reply_code_script("https://orilune.example", "987654");
  EXPECT_NE(script.find("window.location.origin !== \"https://orilune.example\""),
            std::string::npos);
  EXPECT_NE(script.find("\"__POMIZELL_DESKTOP_REPLY_CODE__\""), std::string::npos);
  EXPECT_NE(script.find("value: \"987654\""), std::string::npos);
  EXPECT_NE(script.find("writable: false"), std::string::npos);
}

TEST_F(ReplyWindowTest, EveryFinishedLoadShowsAndFocusesTheWindow) {
  ASSERT_TRUE(open_reply_popup(app, "123456"));
  shell::FakeWindowPtr window = app.fake_window(kReplyWindowLabel);
  window->finish_page_load();
  EXPECT_TRUE(window->state().visible);
  EXPECT_TRUE(window->state().focused);
  // Hidden by hand so that the second finished load has something to undo; showing only on the
  // first load would fail below.
  ASSERT_TRUE(window->hide());
  window->finish_page_load();
  EXPECT_TRUE(window->state().visible) << "a later navigation brings it back";
}

TEST_F(ReplyWindowTest, AFailedShowOnLoadIsIgnored) {
  ASSERT_TRUE(open_reply_popup(app, "123456"));
  shell::FakeWindowPtr window = app.fake_window(kReplyWindowLabel);
  window->fail(shell::WindowOp::kShow);
  window->finish_page_load();
  EXPECT_FALSE(window->state().visible);
  // The focus call comes after the failed show, so the failure does not cut the load handler
  // short.
  EXPECT_EQ(window->calls().back(), "set_focus");
}

TEST_F(ReplyWindowTest, ReplacesAnEarlierReplyWindowWithoutSavingIt) {
  ASSERT_TRUE(open_reply_popup(app, "111111"));
  // The pointer is kept past the replacement so that the state of the destroyed window can still
  // be read.
  shell::FakeWindowPtr first = app.fake_window(kReplyWindowLabel);
  ASSERT_TRUE(open_reply_popup(app, "222222"));
  shell::FakeWindowPtr second = app.fake_window(kReplyWindowLabel);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->state().destroyed);
  EXPECT_EQ(second->options().main_frame_scripts[0],
            reply_code_script(build_settings::kServerOrigin, "222222"));
  // Both windows are still hidden, and a watchdog would save them as closed. The gate is shut, so
  // a missing entry shows that the replacement itself saves nothing.
  EXPECT_EQ(stored_layout(app, kReplyWindowLabel), std::nullopt);
}

TEST_F(ReplyWindowTest, AnEarlierWindowThatCannotBeDestroyedStopsTheOpening) {
  ASSERT_TRUE(open_reply_popup(app, "111111"));
  app.fake_window(kReplyWindowLabel)->fail(shell::WindowOp::kDestroy);
  Status opened = open_reply_popup(app, "222222");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "이전 답장 창을 닫지 못했어요.");
  // Still only the first window: the old one has to be destroyed before a new one is created, and
  // a failure there ends the opening.
  EXPECT_EQ(app.created_windows().size(), 1u);
}

TEST_F(ReplyWindowTest, AWindowTheShellCannotBuildIsReported) {
  app.fail(shell::AppOp::kCreateWindow);
  Status opened = open_reply_popup(app, "123456");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "답장 팝업을 열지 못했어요.");
  // A watchdog is started only once there is a window to watch.
  EXPECT_EQ(running_load_watchdogs(), 0u);
}

TEST_F(ReplyWindowTest, AnOriginThatFormsNoAddressIsReported) {
  // The third argument replaces the server origin; the blank in its host keeps it from forming an
  // address.
  Status opened = open_reply_popup(app, "123456", "https://exa mple");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "포미젤 답장 주소를 열지 못했어요.");
}

TEST_F(ReplyWindowTest, AShellThatThrowsIsAnsweredWithTheTaskText) {
  app.throw_on(shell::AppOp::kCreateWindow);
  // Goes through open_reply_window, which turns an exception from the shell into a text instead of
  // letting it reach the caller.
  Status opened = open_reply_window(app, "123456");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "답장 팝업 작업을 시작하지 못했어요.");
}

}  // namespace
}  // namespace pomizell::windows
