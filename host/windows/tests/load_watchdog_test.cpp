#include "windows/load_watchdog.h"

#include <gtest/gtest.h>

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
