// The delayed save after moves and resizes: driven tick by tick, and once in real time.
#include <atomic>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "layout/tests/layout_test_support.h"

namespace pomizell::layout {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LayoutDebounce : public HookedLayoutTest {
 protected:
  // Breaks the debouncer the way a failing holder would: the exception leaves the block while the
  // lock is held, and the guard's destruction during unwinding marks it broken.
  void break_debouncer() {
    try {
      // The guard has to be a named variable so that it is still alive at the throw. A temporary
      // would release the lock normally before the exception starts.
      auto pending = debouncer->lock();
      throw std::runtime_error("a holder fails");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(debouncer->broken());
  }
};

TEST_F(LayoutDebounce, OneMoveIsSavedAtTheNextTickWithItsFlagKept) {
  shell::FakeWindowPtr sticky = app.add_window(window_options("sticky-a1"));
  ASSERT_TRUE(save_window_layout(app, "sticky-a1", 0, 0, 300, 200, true, true));

  sticky->user_move_to({-300, 400});
  // Waits until the saver is waiting for its tick, so the checks below see the state after the
  // move but before any save.
  ticks.settle();
  EXPECT_EQ(stored_layout(app, "sticky-a1")->x, 0);
  EXPECT_EQ(pending_saves(), 1u);

  ticks.tick();
  EXPECT_EQ(stored_layout(app, "sticky-a1"), (WindowLayout{-300, 400, 300, 200, true, true}));
  EXPECT_EQ(pending_saves(), 0u);
  // The saver ends with its save; a later move has to start a new one.
  EXPECT_EQ(debouncer->running_savers(), 0u);
  // Linux keeps 15 bytes of a thread name.
  EXPECT_THAT(ticks.waiter_thread_names(), ::testing::ElementsAre("pomizell-window"));
}

TEST_F(LayoutDebounce, AResizeIsCountedLikeAMove) {
  shell::FakeWindowPtr main = app.add_window(window_options("main"));
  main->user_resize_to({640, 480});
  ticks.tick();
  // No entry was stored before, so always-on-top falls back to false.
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{100, 50, 640, 480, true, false}));
}

// A saver compares the change count at each tick with the one it saw before and saves only when
// they are equal. Every step here moves the window before the tick, so five ticks pass without a
// save and the sixth, quiet one writes the last place, (51, 101).
TEST_F(LayoutDebounce, ADragIsSavedOnceAtTheFirstTickWithoutEvents) {
  shell::FakeWindowPtr main = app.add_window(window_options("main"));
  for (int step = 1; step <= 5; ++step) {
    main->user_move_to({step * 10, step * 20});
    main->user_move_to({step * 10 + 1, step * 20 + 1});
    ticks.tick();
    EXPECT_FALSE(std::filesystem::exists(layout_file(app))) << "saved during the drag";
    EXPECT_EQ(debouncer->running_savers(), 1u);
  }
  ticks.tick();
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{51, 101, 300, 200, true, false}));
  EXPECT_EQ(debouncer->running_savers(), 0u);
  // A name is recorded for every wait, not for every thread, so one saver that waited six times
  // gives six names.
  EXPECT_EQ(ticks.waiter_thread_names().size(), 6u);  // one saver thread, six ticks
}

TEST_F(LayoutDebounce, AChangeByTheHostCountsTooAndTheSaveTakesTheWindowAsItIsThen) {
  shell::FakeWindowPtr main = app.add_window(window_options("main"));
  main->user_move_to({1, 1});
  ticks.settle();
  ASSERT_TRUE(main->set_inner_size({500, 500}));  // the desktop reports the resize later
  // Delivers the resize event before the tick. Without this the event could be counted after the
  // saver had compared, and the save could come one tick early.
  app.drain_ui();
  ticks.tick();
  EXPECT_FALSE(std::filesystem::exists(layout_file(app)));
  ticks.tick();
  // The position comes from the user's move and the size from the host's call, as the saver reads
  // the window when it fires and not when the move was counted.
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{1, 1, 500, 500, true, false}));
}

TEST_F(LayoutDebounce, AStickyNoteMovedAndClosedWithinATickEndsClosed) {
  shell::FakeWindowPtr sticky = app.add_window(window_options("sticky-a1"));
  sticky->user_move_to({11, 22});
  ticks.settle();
  EXPECT_FALSE(sticky->user_close());
  // The close removes the pending entry and stores the window itself, with open set to false.
  EXPECT_EQ(pending_saves(), 0u);
  EXPECT_EQ(stored_layout(app, "sticky-a1"), (WindowLayout{11, 22, 300, 200, false, false}));

  // The saver is still waiting at this point. It wakes, finds no entry for its window and ends; a
  // save of its own could write the window back as open.
  ticks.tick();
  EXPECT_EQ(debouncer->running_savers(), 0u);
  EXPECT_FALSE(stored_layout(app, "sticky-a1")->open);
}

TEST_F(LayoutDebounce, AWindowGoneWhenItsSaverFiresIsNotSaved) {
  shell::FakeWindowPtr reply = app.add_window(window_options("pomizell-reply"));
  reply->user_move_to({11, 22});
  ASSERT_TRUE(reply->destroy());  // removed without a close request: the entry stays
  // The pending entry outlives the window, so the saver has to cope with a label that no longer
  // has one: it removes the entry and writes nothing.
  EXPECT_EQ(pending_saves(), 1u);
  ticks.tick();
  EXPECT_EQ(pending_saves(), 0u);
  EXPECT_FALSE(std::filesystem::exists(layout_file(app)));
}

TEST_F(LayoutDebounce, EachWindowHasOneSaverAtATime) {
  shell::FakeWindowPtr main = app.add_window(window_options("main"));
  shell::FakeWindowPtr sticky = app.add_window(window_options("sticky-a1"));
  // The first move of each window starts its saver; the following ones find the entry and just
  // raise its count, so six moves leave two savers.
  for (int i = 0; i < 3; ++i) {
    main->user_move_to({i, i});
    sticky->user_move_to({-i, -i});
  }
  ticks.settle();
  EXPECT_EQ(debouncer->running_savers(), 2u);
  ticks.tick();  // counts moved on since each saver started
  EXPECT_EQ(debouncer->running_savers(), 2u);
  ticks.tick();
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{2, 2, 300, 200, true, false}));
  EXPECT_EQ(stored_layout(app, "sticky-a1"), (WindowLayout{-2, -2, 300, 200, true, false}));
}

TEST_F(LayoutDebounce, TheCountStaysAtItsMaximum) {
  {
    // The inner block releases the lock before the change is counted. Held any longer, it would
    // block the UI thread, which needs the same lock.
    auto pending = debouncer->lock();
    (*pending)->emplace("main", std::numeric_limits<uint64_t>::max());
  }
  app.run_on_ui([&] { count_layout_change(app, "main"); });
  auto pending = debouncer->lock();
  // One more step would wrap the unsigned count round to 0, so the count stops at the maximum.
  EXPECT_EQ((*pending)->at("main"), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(debouncer->running_savers(), 0u);  // the entry was there: no second saver
}

TEST_F(LayoutDebounce, ABrokenDebouncerStartsNoSaverButAStickyCloseStillStoresItClosed) {
  shell::FakeWindowPtr sticky = app.add_window(window_options("sticky-a1"));
  break_debouncer();
  sticky->user_move_to({11, 22});
  // With the debouncer broken the move cannot be counted, and so no thread is started for it.
  EXPECT_EQ(debouncer->running_savers(), 0u);
  EXPECT_FALSE(sticky->user_close());
  // The close does not depend on the debouncer: it reads the window and stores the place the
  // uncounted move left.
  EXPECT_EQ(stored_layout(app, "sticky-a1"), (WindowLayout{11, 22, 300, 200, false, false}));
}

TEST_F(LayoutDebounce, ARunningSaverEndsWithoutSavingOnceTheDebouncerIsBroken) {
  shell::FakeWindowPtr main = app.add_window(window_options("main"));
  main->user_move_to({11, 22});
  ticks.settle();
  // The saver is already waiting here, so it meets the broken debouncer when it wakes and has to
  // give up there rather than at its start.
  break_debouncer();
  ticks.tick();
  EXPECT_EQ(debouncer->running_savers(), 0u);
  EXPECT_FALSE(std::filesystem::exists(layout_file(app)));
}

// Moves keep coming on the UI thread while the savers tick on theirs. A saver that waited for the
// UI thread while holding the debouncer would stop the fake's UI thread here.
TEST_F(LayoutDebounce, MovesDuringTicksNeitherDeadlockNorLoseTheLastPlace) {
  std::vector<shell::FakeWindowPtr> windows = {app.add_window(window_options("main")),
                                               app.add_window(window_options("sticky-a1")),
                                               app.add_window(window_options("sticky-b2"))};
  // Atomic because the mover thread writes it while the test thread reads it in the loop.
  std::atomic<bool> moving{true};
  std::thread mover([&] {
    for (int i = 0; i < 300; ++i) {
      for (std::size_t w = 0; w < windows.size(); ++w) {
        // The window's index serves as y, so a place saved under the wrong label would be noticed.
        windows[w]->user_move_to({i, static_cast<int32_t>(w)});
      }
    }
    moving = false;
  });
  while (moving) ticks.tick();
  // After the join no more moves can arrive, so the loop that follows is certain to reach a quiet
  // tick for every saver and come to an end.
  mover.join();
  while (debouncer->running_savers() > 0) ticks.tick();

  for (std::size_t w = 0; w < windows.size(); ++w) {
    // The last round has i = 299, so any other x means that the final move was lost.
    EXPECT_EQ(stored_layout(app, windows[w]->label()),
              (WindowLayout{299, static_cast<int32_t>(w), 300, 200, true, false}));
  }
}

// The real 350-ms tick. Times are taken around the test's own polling, so only the lower bounds
// are exact; the upper bounds leave room for a slow machine.
TEST_F(LayoutDebounce, AtQuitEveryPendingWindowIsSavedAsItIsAndItsSaverSavesNothingMore) {
  shell::FakeWindowPtr main = app.add_window(window_options("main"));
  shell::FakeWindowPtr sticky = app.add_window(window_options("sticky-a1"));
  ASSERT_TRUE(save_window_layout(app, "sticky-a1", 0, 0, 300, 200, false, true));
  main->user_move_to({320, 240});
  sticky->user_move_to({-300, 400});
  sticky->user_resize_to({310, 210});
  // Both savers must be waiting before the quit save, so that they wake afterwards to entries that
  // are already gone.
  ticks.settle();
  ASSERT_EQ(pending_saves(), 2u);

  // Saves every pending window at once, without waiting for a tick, and empties the map. The
  // sticky entry changes from closed to open and keeps its stored flag.
  app.run_on_ui([this] { save_pending_layouts(app); });
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{320, 240, 300, 200, true, false}));
  EXPECT_EQ(stored_layout(app, "sticky-a1"), (WindowLayout{-300, 400, 310, 210, true, true}));
  EXPECT_EQ(pending_saves(), 0u);

  // The savers wake to an empty map: they end without a save of their own.
  ASSERT_TRUE(save_window_layout(app, "main", 1, 2, 300, 200, false, false));
  ticks.tick();
  EXPECT_TRUE(debouncer->wait_until_no_saver(10s));
  // The window itself still stands at (320, 240), so a late save by its saver would replace the
  // (1, 2) written above.
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{1, 2, 300, 200, false, false}));
}

// Uses the debouncer with its built-in tick in place of ManualTicks, so these tests depend on the
// clock.
class LayoutDebounceInRealTime : public ::testing::Test {
 protected:
  LayoutDebounceInRealTime() {
    register_layout_state(app, debouncer);
    app.set_window_event_hook(handle_window_event);
  }
  // Saver threads work on the app, so they have to end before the fixture's members are destroyed.
  void TearDown() override { EXPECT_TRUE(debouncer->wait_until_no_saver(5s)); }

  // Polls until the file exists; the time it was first seen.
  Clock::time_point when_saved(Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (std::filesystem::exists(layout_file(app))) return Clock::now();
      std::this_thread::sleep_for(2ms);
    }
    // The largest time point stands for "not saved in time"; callers check for it before they
    // subtract.
    return Clock::time_point::max();
  }

  std::shared_ptr<WindowLayoutDebouncer> debouncer = std::make_shared<WindowLayoutDebouncer>();
  shell::FakeApp app;
};

TEST_F(LayoutDebounceInRealTime, ASingleMoveIsSaved350MsLater) {
  shell::FakeWindowPtr main = app.add_window(window_options("main"));
  // Taken before the move, so the measured span cannot be shorter than the saver's real wait.
  const auto moved = Clock::now();
  main->user_move_to({5, 6});
  const auto saved = when_saved(3s);
  ASSERT_NE(saved, Clock::time_point::max());
  EXPECT_GE(saved - moved, 350ms);
  // A single move leaves the first tick quiet, so the save must come before a second tick could
  // pass, at 2 x 350 = 700 ms.
  EXPECT_LT(saved - moved, 700ms);
  EXPECT_EQ(stored_layout(app, "main")->x, 5);
}

TEST_F(LayoutDebounceInRealTime, ADragIsSavedOnce350To700MsAfterItStops) {
  shell::FakeWindowPtr main = app.add_window(window_options("main"));
  Clock::time_point stopped;
  // The 24 steps of 50 ms last about 1200 ms, which covers three ticks, and each of those ticks
  // finds new moves.
  for (int step = 0; step < 24; ++step) {
    main->user_move_to({step, step});
    stopped = Clock::now();
    std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(std::filesystem::exists(layout_file(app))) << "saved during the drag";
    ASSERT_EQ(debouncer->running_savers(), 1u);
  }
  const auto saved = when_saved(3s);
  ASSERT_NE(saved, Clock::time_point::max());
  EXPECT_GE(saved - stopped, 350ms);
  // If the last move falls just after a tick, the next tick up to 350 ms later still sees a
  // change, and the save follows 350 ms after that: 700 ms in all. The other 150 ms are slack for
  // a slow machine.
  EXPECT_LT(saved - stopped, 700ms + 150ms);
  EXPECT_EQ(stored_layout(app, "main")->x, 23);
}

}  // namespace
}  // namespace pomizell::layout
