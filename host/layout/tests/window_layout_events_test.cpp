// The window-event hook's close and focus handling, and bringing the main window back.
#include <algorithm>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "layout/main_window.h"
#include "layout/tests/layout_test_support.h"

namespace pomizell::layout {
namespace {

using namespace testing_support;

class WindowEvents : public HookedLayoutTest {
 protected:
  // Counts over everything emitted so far, so the tests compare running totals. An event matches
  // only with this name and a null payload.
  std::size_t sync_requests() {
    const std::vector<shell::EmittedEvent> all = app.emitted_to_all();
    return std::count(all.begin(), all.end(), shell::EmittedEvent{"desktop-sync-request", nullptr});
  }
};

// The stored entry starts at 0, 0 and closed, while the window stands at 40, 60. The expected
// entry therefore takes its place from the window and its open flag from the close; only
// always-on-top survives from the earlier save.
TEST_F(WindowEvents, ClosingTheMainWindowHidesItAndStoresItOpen) {
  shell::FakeWindowPtr main = app.add_window(window_options("main", 40, 60));
  ASSERT_TRUE(save_window_layout(app, "main", 0, 0, 300, 200, false, true));

  EXPECT_TRUE(main->user_close());

  const shell::FakeWindowState state = main->state();
  EXPECT_FALSE(state.destroyed);
  EXPECT_FALSE(state.visible);
  EXPECT_EQ(app.window("main"), main);
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{40, 60, 300, 200, true, true}));
}

// Place and size both differ from the seeded entry (0, 0, 300, 200), so 70, 80, 250, 260 must have
// been read from the window itself. Always-on-top again comes from the stored entry.
TEST_F(WindowEvents, ClosingAStickyNoteStoresItClosedWithItsPlace) {
  shell::FakeWindowPtr sticky = app.add_window(window_options("sticky-a1", 70, 80, 250, 260));
  ASSERT_TRUE(save_window_layout(app, "sticky-a1", 0, 0, 300, 200, true, true));

  EXPECT_FALSE(sticky->user_close());

  EXPECT_TRUE(sticky->state().destroyed);
  EXPECT_EQ(stored_layout(app, "sticky-a1"), (WindowLayout{70, 80, 250, 260, false, true}));
}

TEST_F(WindowEvents, ClosingTheReplyWindowStoresNothing) {
  shell::FakeWindowPtr reply = app.add_window(window_options("pomizell-reply"));
  EXPECT_FALSE(reply->user_close());
  EXPECT_TRUE(reply->state().destroyed);
  EXPECT_FALSE(std::filesystem::exists(layout_file(app)));
}

TEST_F(WindowEvents, MovingTheReplyWindowStoresItsEntryOpen) {
  shell::FakeWindowPtr reply = app.add_window(window_options("pomizell-reply"));
  reply->user_move_to({321, 123});
  // One move raises the window's count to 1, the number its saver starts with, so the first tick
  // finds no newer move and queues the save.
  ticks.tick();
  EXPECT_EQ(stored_layout(app, "pomizell-reply"), (WindowLayout{321, 123, 300, 200, true, false}));
}

TEST_F(WindowEvents, OnlyTheMainWindowGainingFocusAsksThePagesToSynchronise) {
  shell::FakeWindowPtr main = app.add_window(window_options("main"));
  shell::FakeWindowPtr sticky = app.add_window(window_options("sticky-a1"));
  app.drain_ui();

  main->user_focus();
  EXPECT_EQ(sync_requests(), 1u);
  main->user_unfocus();
  EXPECT_EQ(sync_requests(), 1u);
  sticky->user_focus();
  EXPECT_EQ(sync_requests(), 1u);
  main->user_focus();
  EXPECT_EQ(sync_requests(), 2u);
  // The total also catches an event with another name or payload, which sync_requests would pass
  // over.
  EXPECT_EQ(app.emitted_to_all().size(), 2u);
}

TEST_F(WindowEvents, ShowingTheMainWindowRestoresShowsFocusesAndStoresItOpen) {
  shell::FakeWindowPtr main = app.add_window(window_options("main", 40, 60));
  ASSERT_TRUE(save_window_layout(app, "main", 0, 0, 300, 200, false, true));
  main->user_minimize();
  // Minimised and hidden together, so that restoring and showing each have something to undo.
  ASSERT_TRUE(main->hide());

  // From a notification thread, as a click on a notification does.
  std::thread notification([&] { show_main_window(app); });
  notification.join();
  app.drain_ui();

  const shell::FakeWindowState state = main->state();
  EXPECT_FALSE(state.minimized);
  EXPECT_TRUE(state.visible);
  EXPECT_TRUE(state.focused);
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{40, 60, 300, 200, true, true}));
  // The last five calls show the order: the place is read for saving only after the window is
  // restored, shown and focused.
  std::vector<std::string> calls = main->calls();
  EXPECT_THAT(
      std::vector<std::string>(calls.end() - 5, calls.end()),
      ::testing::ElementsAre("unminimize", "show", "set_focus", "outer_position", "inner_size"));
  EXPECT_EQ(sync_requests(), 1u);
}

TEST_F(WindowEvents, ShowingTheMainWindowGoesOnPastFailedSteps) {
  shell::FakeWindowPtr main = app.add_window(window_options("main", 40, 60));
  // Both steps before focusing fail, yet focusing and the save must still happen.
  main->fail(shell::WindowOp::kUnminimize);
  main->fail(shell::WindowOp::kShow);
  ASSERT_TRUE(main->hide());

  app.run_on_ui([&] { show_main_window(app); });  // from the tray, on the UI thread

  EXPECT_TRUE(main->state().focused);
  EXPECT_TRUE(stored_layout(app, "main")->open);
}

// Another window is open, so the missing file shows that it is not saved in the main window's
// stead.
TEST_F(WindowEvents, ShowingTheMainWindowWithoutOneDoesNothing) {
  app.add_window(window_options("sticky-a1"));
  show_main_window(app);
  EXPECT_FALSE(std::filesystem::exists(layout_file(app)));
}

}  // namespace
}  // namespace pomizell::layout
