// Saving a window's place as read from the window, and putting a stored entry back onto it.
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "layout/tests/layout_test_support.h"
#include "layout/window_layout_capture.h"

namespace pomizell::layout {
namespace {

using namespace testing_support;
using ::testing::ElementsAre;

// GoogleTest builds a new fixture for each test, so monitors and stored entries do not carry over
// from one to the next.
class WindowLayoutCapture : public ::testing::Test {
 protected:
  WindowLayoutCapture() { register_layout_state(app); }
  shell::FakeApp app;
};

TEST_F(WindowLayoutCapture, SavesTheOuterPositionAndInnerSizeInPhysicalPixels) {
  // At scale 2.0 the logical place (100, 50) and size 300 x 200 become (200, 100) and 600 x 400 in
  // physical pixels, which are the numbers expected in the file.
  app.set_monitors({shell::Monitor{"hidpi", {0, 0}, {3840, 2160}, 2.0}});
  shell::FakeWindowPtr sticky = app.add_window(window_options("sticky-a", 100, 50, 300, 200));
  // Stores the flag as true first, so that the save without a flag below has a value to keep.
  ASSERT_TRUE(save_window_layout(app, "sticky-a", 0, 0, 300, 300, false, true));

  // Off the UI thread, as the blocking pool and the saver threads call it.
  std::thread caller(
      [&] { EXPECT_TRUE(save_layout_from_webview_window(app, *sticky, true, std::nullopt)); });
  caller.join();
  EXPECT_EQ(stored_layout(app, "sticky-a"), (WindowLayout{200, 100, 600, 400, true, true}));

  // A flag given outright replaces the stored one, in contrast to the empty value above.
  ASSERT_TRUE(save_layout_from_webview_window(app, *sticky, true, false));
  EXPECT_FALSE(stored_layout(app, "sticky-a")->always_on_top);
}

TEST_F(WindowLayoutCapture, TheEventHooksSaveKeepsTheStoredAlwaysOnTopFlag) {
  shell::FakeWindowPtr main = app.add_window(window_options("main"));
  ASSERT_TRUE(save_window_layout(app, "main", 0, 0, 300, 300, true, true));
  // This form queues its save, so the file may not be written yet when the call returns;
  // stored_layout waits for the queue before it reads.
  app.run_on_ui([&] { save_layout_from_window(app, *main, false); });
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{100, 50, 300, 200, false, true}));
}

TEST_F(WindowLayoutCapture, AnUnreadableWindowIsNotSaved) {
  struct Case {
    shell::WindowOp failing;
    const char* text;
  };
  for (const Case& c : {Case{shell::WindowOp::kOuterPosition, "창 위치를 읽지 못했어요."},
                        Case{shell::WindowOp::kInnerSize, "창 크기를 읽지 못했어요."}}) {
    // A new app for each case keeps the failure set on one window, and any file, out of the next.
    shell::FakeApp fresh;
    register_layout_state(fresh);
    shell::FakeWindowPtr window = fresh.add_window(window_options("sticky-a"));
    window->fail(c.failing);
    EXPECT_EQ(save_layout_from_webview_window(fresh, *window, true, std::nullopt).error(), c.text);
    // The queued forms answer at once, on the caller's thread.
    std::vector<std::string> told;
    // Reading error() relies on the status being a failure, which holds here because the window
    // cannot be read in either case.
    auto tell = [&told](const Status& status) { told.push_back(status.error()); };
    save_layout_from_window(fresh, *window, true, tell);
    queue_layout_from_webview_window(fresh, *window, true, true, tell);
    // Nothing waits for the queue before this check: both answers must already be there when the
    // calls return. Each call answers exactly once.
    EXPECT_EQ(told, (std::vector<std::string>{c.text, c.text}));
    EXPECT_FALSE(std::filesystem::exists(layout_file(fresh)));
  }
}

TEST_F(WindowLayoutCapture, ApplyingSetsSizePositionAndAlwaysOnTopInThatOrder) {
  shell::FakeWindowPtr window = app.add_window(window_options("sticky-a"));
  apply_window_layout(*window, WindowLayout{-40, 30, 640, 480, true, true});

  const shell::FakeWindowState state = window->state();
  EXPECT_EQ(state.size, (shell::PhysicalSize{640, 480}));
  EXPECT_EQ(state.position, (shell::PhysicalPosition{-40, 30}));
  EXPECT_TRUE(state.always_on_top);
  // The monitor is asked for last, after the new size and place are set, because the check
  // concerns where the window ended up. No "center" follows, as the window is still on the
  // monitor.
  EXPECT_THAT(window->calls(), ElementsAre("set_inner_size", "set_outer_position",
                                           "set_always_on_top", "current_monitor"));
}

TEST_F(WindowLayoutCapture, AWindowOutsideEveryMonitorIsCentred) {
  shell::FakeWindowPtr window = app.add_window(window_options("sticky-a"));
  apply_window_layout(*window, WindowLayout{5000, 5000, 400, 200, true, false});
  // The fake's default monitor is 1920 x 1080 at the origin, so centring gives (1920 - 400) / 2 =
  // 760 and (1080 - 200) / 2 = 440.
  EXPECT_EQ(window->state().position, (shell::PhysicalPosition{760, 440}));
  EXPECT_EQ(window->calls().back(), "center");
}

TEST_F(WindowLayoutCapture, AWindowPartlyOnAMonitorStaysWhereTheEntrySays) {
  app.set_monitors({shell::Monitor{"left", {-1920, 0}, {1920, 1080}, 1.0},
                    shell::Monitor{"right", {0, 0}, {1920, 1080}, 1.0}});
  shell::FakeWindowPtr window = app.add_window(window_options("sticky-a"));
  // The window spans x from -2000 to -1600 and the left monitor starts at -1920, so 320 of its 400
  // columns are visible, well over half.
  apply_window_layout(*window, WindowLayout{-2000, 100, 400, 200, true, false});
  EXPECT_EQ(window->state().position, (shell::PhysicalPosition{-2000, 100}));
}

TEST_F(WindowLayoutCapture, AWindowLessThanHalfOnEveryMonitorIsCentredOnThePrimaryOne) {
  // The primary monitor comes first; a second one stands to its right.
  app.set_monitors({shell::Monitor{"primary", {0, 0}, {1920, 1080}, 1.0},
                    shell::Monitor{"right", {1920, 0}, {1280, 1024}, 1.0}});
  struct Case {
    const char* what;
    WindowLayout stored;
    shell::PhysicalPosition expected;
  };
  // The limit is half the window's area on one monitor. At y = 981 there are 1080 - 981 = 99 of
  // 200 rows visible, so the window is centred; at 980 there are 100 and it stays. At x = 3196
  // just 4 of 400 columns fit before the second monitor ends at 3200. At x = 1820 the second
  // monitor holds 300 columns, which is enough.
  const Case cases[] = {
      {"1 % on the primary monitor", {-396, 500, 400, 200, true, false}, {760, 440}},
      {"1 % on the second monitor", {3196, 500, 400, 200, true, false}, {760, 440}},
      {"just under half, at the bottom", {100, 981, 400, 200, true, false}, {760, 440}},
      {"exactly half, at the bottom", {100, 980, 400, 200, true, false}, {100, 980}},
      {"over both, more on the second", {1820, 100, 400, 200, true, false}, {1820, 100}},
      {"whole on the second", {2000, 300, 400, 200, true, false}, {2000, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's text goes into the label so that the windows, which share one app, have different
    // labels.
    shell::FakeWindowPtr window = app.add_window(window_options(std::string("sticky-") + c.what));
    apply_window_layout(*window, c.stored);
    EXPECT_EQ(window->state().position, c.expected);
  }
}

TEST_F(WindowLayoutCapture, AFailedStepIsSkippedAndTheNextStillRuns) {
  shell::FakeWindowPtr window = app.add_window(window_options("sticky-a"));
  window->fail(shell::WindowOp::kSetInnerSize);
  window->fail(shell::WindowOp::kSetOuterPosition);
  window->fail(shell::WindowOp::kCurrentMonitor);
  apply_window_layout(*window, WindowLayout{-40, 30, 640, 480, true, true});
  EXPECT_TRUE(window->state().always_on_top);
  // A failed call is still recorded. When the monitor cannot be read, the window is centred, just
  // as if it were off every monitor.
  EXPECT_THAT(window->calls(), ElementsAre("set_inner_size", "set_outer_position",
                                           "set_always_on_top", "current_monitor", "center"));
}

}  // namespace
}  // namespace pomizell::layout
