/*
 * Checks what the load watchdog does with a window that does not come up: leave it, look again,
 * load its page once more, or save it as closed and destroy it. Some tests start the real watchdog
 * thread and steer it through the gate, which holds it at its wait until open() is called; others
 * call watch_window_load directly to judge a single look. The results are read from the fake app's
 * windows, their call logs and the stored layouts.
 */
#include "windows/load_watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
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

  // The bounds given here, 40, 30, 300 and 280, are the ones a later save reads back from the
  // window.
  shell::FakeWindowPtr add(const std::string& label, bool visible) {
    shell::WindowOptions options = window_options(label, 40, 30, 300, 280);
    options.visible = visible;
    return app.add_window(options);
  }

  // Reads the window's own call log, which can still be asked once the app no longer finds the
  // label.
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
  // The watchdog thread itself records the delay and its name, so both lists may still be empty
  // until this wait succeeds. The gate stays shut for the whole test; its destructor opens it.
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
  // No entry at all: leaving a window alone also means not saving its layout.
  EXPECT_EQ(stored_layout(app, "sticky-a1"), std::nullopt);
}

TEST_F(LoadWatchdogTest, SavesAHiddenWindowAsClosedAndDestroysIt) {
  shell::FakeWindowPtr window = add("pomizell-reply", false);
  // The entry starts out open and pinned at 1, 2, while the window itself stands at 40, 30.
  // Afterwards x is 40, so the place came from the window, and the pin is still set, so it was
  // carried over from the entry.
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
  // The window is in fact visible; only the question fails, and that counts the same as being
  // hidden.
  window->fail(shell::WindowOp::kIsVisible);
  EXPECT_EQ(watch_window_load(app, "sticky-a1", true), WatchdogLook::kDone);
  EXPECT_EQ(app.window("sticky-a1"), nullptr);
  ASSERT_TRUE(stored_layout(app, "sticky-a1"));
  EXPECT_FALSE(stored_layout(app, "sticky-a1")->open);
}

TEST_F(LoadWatchdogTest, AVisibleWindowIsJudgedByItsPage) {
  using shell::PageLoad;
  struct Case {
    const char* what;
    PageLoad page;
    bool page_unreadable;
    bool may_load_again;
    WatchdogLook look;
    PageLoad page_after;
    bool removed;
  };
  // Each row gives the page state, whether reading it fails and whether a reload is still allowed,
  // then the expected answer, the page state afterwards and whether the window is gone. A page
  // given up goes from kFailed back to kLoading when a reload is allowed; without that it stays
  // kFailed and the window is kept. Only the unreadable page costs the window, even though it was
  // loaded.
  const std::vector<Case> cases = {
      {"loaded", PageLoad::kLoaded, false, true, WatchdogLook::kDone, PageLoad::kLoaded, false},
      {"on its way", PageLoad::kLoading, false, true, WatchdogLook::kLookAgain, PageLoad::kLoading,
       false},
      {"given up", PageLoad::kFailed, false, true, WatchdogLook::kLoadedAgain, PageLoad::kLoading,
       false},
      {"given up after it was loaded again", PageLoad::kFailed, false, false, WatchdogLook::kDone,
       PageLoad::kFailed, false},
      {"unreadable", PageLoad::kLoaded, true, true, WatchdogLook::kDone, PageLoad::kLoaded, true},
  };
  for (const Case& c : cases) {
    // A label of its own for each case, so that no window or stored entry is left over from the
    // case before.
    const std::string label = std::string("sticky-") + c.what;
    shell::FakeWindowPtr window = add(label, true);
    window->set_page_load(c.page);
    if (c.page_unreadable) window->fail(shell::WindowOp::kPageLoad);
    EXPECT_EQ(watch_window_load(app, label, c.may_load_again), c.look) << c.what;
    EXPECT_EQ(window->state().page_load, c.page_after) << c.what;
    EXPECT_EQ(app.window(label) == nullptr, c.removed) << c.what;
    // A layout is written only on the way to removing the window, so an entry exists exactly when
    // the window is gone.
    EXPECT_EQ(stored_layout(app, label).has_value(), c.removed) << c.what << ": saved";
    if (c.removed) {
      EXPECT_FALSE(stored_layout(app, label)->open) << c.what;
    }
  }
}

TEST_F(LoadWatchdogTest, AVisibleWindowWhosePageIsGivenUpHasItLoadedOnceMoreAndThenStays) {
  shell::FakeWindowPtr window = add("sticky-a1", true);
  ASSERT_TRUE(layout::save_window_layout(app, "sticky-a1", 40, 30, 300, 280, true, false));
  window->set_page_load(shell::PageLoad::kLoading);
  // Atomic because the wait function below runs on the watchdog thread. That function takes the
  // place of the gate's own, so open() is not needed here, and it holds references to these
  // locals, so the watchdog must have ended before the test returns. The course is: waits 1 and 2
  // find the page loading, 3 finds it given up and loads it again, 4 finds it loading, 5 finds it
  // given up a second time and ends the watch.
  std::atomic<int> waits{0};
  // The page is given up during the third wait, and again, once loaded anew, during the fifth.
  set_load_watchdog_wait([&](std::chrono::milliseconds delay) {
    EXPECT_EQ(delay, kLoadWatchdogDelay);
    ++waits;
    if (waits == 3 || waits == 5) window->set_page_load(shell::PageLoad::kFailed);
    return true;
  });
  spawn_load_watchdog(app, "sticky-a1");
  ASSERT_TRUE(gate.wait_until_all_ended());
  EXPECT_EQ(waits.load(), 5);
  const std::vector<std::string> calls = window->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "load_page_again"), 1);
  EXPECT_FALSE(destroyed(window));
  EXPECT_EQ(app.window("sticky-a1"), window);
  ASSERT_TRUE(stored_layout(app, "sticky-a1"));
  EXPECT_TRUE(stored_layout(app, "sticky-a1")->open) << "the note comes back at the next start";
}

TEST_F(LoadWatchdogTest, StopsLookingAfterAFewLooks) {
  shell::FakeWindowPtr window = add("sticky-a1", true);
  window->set_page_load(shell::PageLoad::kLoading);
  spawn_load_watchdog(app, "sticky-a1");
  gate.open();
  ASSERT_TRUE(gate.wait_until_all_ended());
  // The page never leaves kLoading, so the limit on looks is what ends the thread. Each look is
  // preceded by one wait, and an open gate returns at once, so the test does not sit through the
  // real delays.
  EXPECT_EQ(gate.delays().size(), static_cast<std::size_t>(kLoadWatchdogMostLooks));
  EXPECT_FALSE(destroyed(window)) << "a visible window still loading is left as it is";
}

TEST_F(LoadWatchdogTest, AFailedSaveStillDestroysTheWindow) {
  shell::FakeWindowPtr window = add("pomizell-reply", false);
  // Without an outer position the layout cannot be saved. The window is destroyed all the same,
  // and no entry is left behind.
  window->fail(shell::WindowOp::kOuterPosition);
  EXPECT_EQ(watch_window_load(app, "pomizell-reply", true), WatchdogLook::kDone);
  EXPECT_EQ(app.window("pomizell-reply"), nullptr);
  EXPECT_EQ(stored_layout(app, "pomizell-reply"), std::nullopt);
}

TEST_F(LoadWatchdogTest, AWindowThatIsGoneIsNothingToDo) {
  EXPECT_EQ(watch_window_load(app, "pomizell-reply", true), WatchdogLook::kDone);
  EXPECT_EQ(stored_layout(app, "pomizell-reply"), std::nullopt);
}

// The watchdog is given a label, not a window, and looks the label up after its wait. The first
// window was hidden and would have been removed; the visible one that took over its label is
// judged instead and stays.
TEST_F(LoadWatchdogTest, JudgesTheWindowThatHoldsTheLabelNow) {
  shell::FakeWindowPtr first = add("pomizell-reply", false);
  spawn_load_watchdog(app, "pomizell-reply");
  // Makes sure the watchdog is already held at its wait before the windows are exchanged.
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
