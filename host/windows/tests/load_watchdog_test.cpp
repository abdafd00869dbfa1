#include "windows/load_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "layout/tests/layout_test_support.h"
#include "shell/fake/fake_app.h"
#include "windows/tests/watchdog_gate.h"

namespace pomizell::windows {
namespace {

using layout::testing_support::register_layout_state;
using layout::testing_support::stored_layout;
using layout::testing_support::window_options;
using testing_support::WatchdogGate;

class LoadWatchdogTest : public ::testing::Test {
 protected:
  LoadWatchdogTest() { register_layout_state(app); }

  shell::FakeWindowPtr add(const std::string& label, bool visible) {
    shell::WindowOptions options = window_options(label, 40, 30, 300, 280);
    options.visible = visible;
    return app.add_window(options);
  }

  bool destroyed(const shell::FakeWindowPtr& window) {
    for (const std::string& call : window->calls()) {
      if (call == "destroy") return true;
    }
    return false;
  }

  shell::FakeApp app;
  WatchdogGate gate;  // declared last: every watchdog has ended before the app goes
};

TEST_F(LoadWatchdogTest, WaitsEightSecondsOnItsOwnNamedThread) {
  add("sticky-a1", true);
  spawn_load_watchdog(app, "sticky-a1");
  ASSERT_TRUE(gate.wait_for_waiting(1));
  EXPECT_EQ(gate.delays(), std::vector<std::chrono::milliseconds>{std::chrono::seconds(8)});
  EXPECT_EQ(gate.thread_names(), std::vector<std::string>{"pomizell-window"});
}

TEST_F(LoadWatchdogTest, LeavesAVisibleWindowAlone) {
  shell::FakeWindowPtr window = add("sticky-a1", true);
  spawn_load_watchdog(app, "sticky-a1");
  gate.open();
  ASSERT_TRUE(gate.wait_until_all_ended());
  EXPECT_NE(app.window("sticky-a1"), nullptr);
  EXPECT_FALSE(destroyed(window));
  EXPECT_EQ(stored_layout(app, "sticky-a1"), std::nullopt);
}

TEST_F(LoadWatchdogTest, SavesAHiddenWindowAsClosedAndDestroysIt) {
  shell::FakeWindowPtr window = add("pomizell-reply", false);
  ASSERT_TRUE(layout::save_window_layout(app, "pomizell-reply", 1, 2, 300, 300, true, true));
  spawn_load_watchdog(app, "pomizell-reply");
  ASSERT_TRUE(gate.wait_for_waiting(1));
  EXPECT_NE(app.window("pomizell-reply"), nullptr) << "nothing happens before the wait is over";

  gate.open();
  ASSERT_TRUE(gate.wait_until_all_ended());
  EXPECT_EQ(app.window("pomizell-reply"), nullptr);
  auto stored = stored_layout(app, "pomizell-reply");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->open);
  EXPECT_TRUE(stored->always_on_top) << "always-on-top is kept";
  EXPECT_EQ(stored->x, 40);
  EXPECT_EQ(stored->width, 300u);
}

TEST_F(LoadWatchdogTest, AWindowWhoseVisibilityCannotBeReadIsRemoved) {
  shell::FakeWindowPtr window = add("sticky-a1", true);
  window->fail(shell::WindowOp::kIsVisible);
  watch_window_load(app, "sticky-a1");
  EXPECT_EQ(app.window("sticky-a1"), nullptr);
  ASSERT_TRUE(stored_layout(app, "sticky-a1"));
  EXPECT_FALSE(stored_layout(app, "sticky-a1")->open);
}

TEST_F(LoadWatchdogTest, AVisibleWindowIsJudgedByItsPage) {
  struct Case {
    shell::PageLoad page;
    bool page_unreadable;
    bool look_again;
    bool removed;
  };
  const std::vector<Case> cases = {
      {shell::PageLoad::kLoaded, false, false, false},
      {shell::PageLoad::kLoading, false, true, false},
      {shell::PageLoad::kFailed, false, false, true},
      {shell::PageLoad::kLoaded, true, false, true},
  };
  for (const Case& c : cases) {
    const std::string label = "sticky-page-" + std::to_string(static_cast<int>(c.page)) +
                              (c.page_unreadable ? "-unreadable" : "");
    shell::FakeWindowPtr window = add(label, true);
    window->set_page_load(c.page);
    if (c.page_unreadable) window->fail(shell::WindowOp::kPageLoad);
    EXPECT_EQ(watch_window_load(app, label), c.look_again) << label;
    EXPECT_EQ(app.window(label) == nullptr, c.removed) << label;
    EXPECT_EQ(stored_layout(app, label).has_value(), c.removed) << label;
    if (c.removed) {
      EXPECT_FALSE(stored_layout(app, label)->open) << label;
    }
  }
}

TEST_F(LoadWatchdogTest, LooksAgainWhileAVisibleWindowsPageIsOnItsWay) {
  shell::FakeWindowPtr window = add("sticky-a1", true);
  window->set_page_load(shell::PageLoad::kLoading);
  std::atomic<int> waits{0};
  // The page is given up during the third wait.
  set_load_watchdog_wait([&](std::chrono::milliseconds delay) {
    EXPECT_EQ(delay, kLoadWatchdogDelay);
    if (++waits == 3) window->set_page_load(shell::PageLoad::kFailed);
    return true;
  });
  spawn_load_watchdog(app, "sticky-a1");
  ASSERT_TRUE(gate.wait_until_all_ended());
  EXPECT_EQ(waits.load(), 3);
  EXPECT_EQ(app.window("sticky-a1"), nullptr);
  ASSERT_TRUE(stored_layout(app, "sticky-a1"));
  EXPECT_FALSE(stored_layout(app, "sticky-a1")->open);
}

TEST_F(LoadWatchdogTest, StopsLookingAfterAFewLooks) {
  shell::FakeWindowPtr window = add("sticky-a1", true);
  window->set_page_load(shell::PageLoad::kLoading);
  spawn_load_watchdog(app, "sticky-a1");
  gate.open();
  ASSERT_TRUE(gate.wait_until_all_ended());
  EXPECT_EQ(gate.delays().size(), static_cast<std::size_t>(kLoadWatchdogMostLooks));
  EXPECT_FALSE(destroyed(window)) << "a visible window still loading is left as it is";
}

TEST_F(LoadWatchdogTest, AFailedSaveStillDestroysTheWindow) {
  shell::FakeWindowPtr window = add("pomizell-reply", false);
  window->fail(shell::WindowOp::kOuterPosition);
  watch_window_load(app, "pomizell-reply");
  EXPECT_EQ(app.window("pomizell-reply"), nullptr);
  EXPECT_EQ(stored_layout(app, "pomizell-reply"), std::nullopt);
}

TEST_F(LoadWatchdogTest, AWindowThatIsGoneIsNothingToDo) {
  watch_window_load(app, "pomizell-reply");
  EXPECT_EQ(stored_layout(app, "pomizell-reply"), std::nullopt);
}

TEST_F(LoadWatchdogTest, JudgesTheWindowThatHoldsTheLabelNow) {
  shell::FakeWindowPtr first = add("pomizell-reply", false);
  spawn_load_watchdog(app, "pomizell-reply");
  ASSERT_TRUE(gate.wait_for_waiting(1));
  ASSERT_TRUE(first->destroy());
  shell::FakeWindowPtr replacement = add("pomizell-reply", true);
  gate.open();
  ASSERT_TRUE(gate.wait_until_all_ended());
  EXPECT_EQ(app.window("pomizell-reply"), replacement);
  EXPECT_FALSE(destroyed(replacement));
}

}  // namespace
}  // namespace pomizell::windows
