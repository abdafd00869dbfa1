// Saves wait for the disk on the layout writer thread, never on the UI thread: while the disk is
// stuck in a flush, moves, a sticky note's close, the main window's close and bringing the main
// window back all return at once, and what they asked for lands in order once the disk goes on.
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/layout_write_queue.h"
#include "layout/main_window.h"
#include "layout/tests/layout_test_support.h"

namespace pomizell::layout {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;

// A disk whose flushes hang until it is released.
class StuckDisk {
 public:
  SyncFile sync() {
    return [this](int fd) {
      std::unique_lock lock(mutex_);
      ++stuck_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      --stuck_;
      return sync_file(fd);
    };
  }
  bool wait_until_stuck() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return stuck_ > 0; });
  }
  bool stuck() {
    std::lock_guard lock(mutex_);
    return stuck_ > 0 && !released_;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int stuck_ = 0;
  bool released_ = false;
};

class LayoutWriter : public ::testing::Test {
 protected:
  LayoutWriter() {
    ticks.watch(*debouncer);
    app.state().manage(debouncer, "WindowLayoutDebouncer");
    app.state().manage(std::make_shared<WindowLayoutIo>(disk.sync()), "WindowLayoutIo");
    app.set_window_event_hook(handle_window_event);
  }
  void TearDown() override {
    disk.release();
    app.drain_ui();
    ticks.run_free();
    EXPECT_TRUE(debouncer->wait_until_no_saver(10s));
    EXPECT_TRUE(wait_for_queued_layout_saves(app, 10s));
  }

  StuckDisk disk;
  ManualTicks ticks;
  std::shared_ptr<WindowLayoutDebouncer> debouncer =
      std::make_shared<WindowLayoutDebouncer>(ticks.waiter());
  shell::FakeApp app;
};

TEST_F(LayoutWriter, TheUiThreadGoesOnWhileASaveWaitsForTheDisk) {
  shell::FakeWindowPtr main = app.add_window(window_options("main", 40, 60));
  shell::FakeWindowPtr moved = app.add_window(window_options("sticky-a1", 100, 50));
  shell::FakeWindowPtr closed = app.add_window(window_options("sticky-b2", 500, 50));
  app.drain_ui();

  // A saver writes the moved note and the disk hangs in its flush.
  moved->user_move_to({-300, 400});
  ticks.run_free();
  ASSERT_TRUE(disk.wait_until_stuck());

  // Everything the UI thread does with layouts, from a thread the test can stop waiting for.
  std::future<void> ui = std::async(std::launch::async, [&] {
    for (int x = 41; x < 60; ++x) main->user_move_to({x, 61});
    main->user_resize_to({320, 240});
    closed->user_move_to({510, 55});
    EXPECT_FALSE(closed->user_close());
    EXPECT_TRUE(main->user_close());
    app.run_on_ui([&] { show_main_window(app); });
  });
  ASSERT_EQ(ui.wait_for(5s), std::future_status::ready) << "the UI thread waited for the disk";
  EXPECT_TRUE(disk.stuck());
  EXPECT_FALSE(debouncer->broken());

  disk.release();
  EXPECT_TRUE(debouncer->wait_until_no_saver(10s));
  EXPECT_EQ(stored_layout(app, "sticky-a1"), (WindowLayout{-300, 400, 300, 200, true, false}));
  // Its pending move was dropped by the close, which came last.
  EXPECT_EQ(stored_layout(app, "sticky-b2"), (WindowLayout{510, 55, 300, 200, false, false}));
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{59, 61, 320, 240, true, false}));
}

// The queue on its own: jobs run one at a time in the order they came, each answered once, and
// the caller never runs one itself.
TEST(LayoutWriteQueue, RunsItsJobsInOrderOnTheWriterThread) {
  LayoutWriteQueue queue;
  std::mutex mutex;
  std::vector<int> ran;
  std::vector<std::string> answers;
  std::vector<std::string> threads;
  for (int i = 0; i < 50; ++i) {
    queue.push(
        [&, i]() -> Status {
          std::lock_guard lock(mutex);
          ran.push_back(i);
          threads.push_back(current_thread_name());
          if (i % 10 == 9) return fail("실패 " + std::to_string(i));
          return {};
        },
        [&](const Status& status) {
          std::lock_guard lock(mutex);
          answers.push_back(status ? "ok" : status.error());
        });
  }
  ASSERT_TRUE(queue.wait_until_idle(10s));
  std::lock_guard lock(mutex);
  ASSERT_EQ(ran.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(ran[i], i);
    EXPECT_EQ(answers[i], i % 10 == 9 ? "실패 " + std::to_string(i) : "ok");
    // Linux keeps 15 bytes of a thread name.
    EXPECT_EQ(threads[i], std::string(kLayoutWriterThreadName).substr(0, 15));
  }
}

}  // namespace
}  // namespace pomizell::layout
