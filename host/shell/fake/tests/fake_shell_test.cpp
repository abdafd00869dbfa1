/*
 * Pins down the behaviour of the fake application, its windows and its UI thread that tests of
 * host code build on. The tests act through the app or a window, then compare the state, the
 * records or the events that EventLog collected through the hook. Events of programmatic changes
 * are queued, so a test drains the UI thread before it reads them.
 */
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/fake/fake_app.h"

namespace pomizell::shell {
namespace {

using ::testing::ElementsAre;

// Sizes and positions here are before scaling: on a monitor of scale 1 the window is 300x200 at
// (10, 20), on one of scale 2 it is 600x400 at (20, 40).
WindowOptions options_for(const std::string& label) {
  WindowOptions options;
  options.label = label;
  options.width = 300;
  options.height = 200;
  options.x = 10;
  options.y = 20;
  return options;
}

// Equality covers the thread flag too, so each expected event also checks where the hook ran.
struct SeenEvent {
  std::string label;
  WindowEventKind kind;
  bool on_ui_thread;
  friend bool operator==(const SeenEvent&, const SeenEvent&) = default;
};

// Records every event the hook gets; refuses the close of the labels in `refuse_close`.
class EventLog {
 public:
  explicit EventLog(FakeApp& app, std::vector<std::string> refuse_close = {})
      : refuse_close_(std::move(refuse_close)) {
    // The hook captures this log, so no event may be dispatched once the log is gone.
    app.set_window_event_hook([this](App& a, Window& window, WindowEvent& event) {
      // The hook runs on the UI thread while the test's thread may be reading seen().
      std::lock_guard lock(mutex_);
      seen_.push_back({window.label(), event.kind(), a.on_ui_thread()});
      if (event.kind() == WindowEventKind::kCloseRequested &&
          std::find(refuse_close_.begin(), refuse_close_.end(), window.label()) !=
              refuse_close_.end()) {
        event.prevent_close();
      }
    });
  }
  std::vector<SeenEvent> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::vector<std::string> refuse_close_;
  std::mutex mutex_;
  std::vector<SeenEvent> seen_;
};

TEST(FakeShell, WindowOperationsFromAnotherThreadRunOnTheUiThread) {
  FakeApp app;
  // Written on the UI thread and read on the test's thread.
  std::atomic<bool> loaded_on_ui{false};
  WindowOptions options = options_for("main");
  options.on_page_load = [&](Window&) { loaded_on_ui = app.on_ui_thread(); };
  FakeWindowPtr window = app.add_window(options);

  std::thread other([&] {
    EXPECT_FALSE(app.on_ui_thread());
    EXPECT_TRUE(window->set_outer_position({5, 6}));
    window->finish_page_load();
  });
  other.join();

  // finish_page_load() waits for the callback, so the flag is settled by the time the other thread
  // is joined.
  EXPECT_TRUE(loaded_on_ui);
  EXPECT_EQ(window->outer_position().value(), (PhysicalPosition{5, 6}));
  EXPECT_TRUE(app.run_on_ui([&] { return app.on_ui_thread(); }));
}

TEST(FakeShell, InjectedFailureAnswersTheTextAndChangesNothingUntilCleared) {
  FakeApp app;
  FakeWindowPtr window = app.add_window(options_for("main"));
  window->fail(WindowOp::kOuterPosition, "위치 실패");
  window->fail(WindowOp::kSetInnerSize);

  Result<PhysicalPosition> position = window->outer_position();
  ASSERT_FALSE(position);
  EXPECT_EQ(position.error(), "위치 실패");
  EXPECT_FALSE(window->set_inner_size({999, 999}));
  // The refused 999x999 leaves the size the window was made with.
  EXPECT_EQ(window->state().size, (PhysicalSize{300, 200}));

  window->clear_failure(WindowOp::kOuterPosition);
  EXPECT_EQ(window->outer_position().value(), (PhysicalPosition{10, 20}));
  // The refused calls are listed as well, while state() and fail() are not operations and leave no
  // entry.
  EXPECT_THAT(window->calls(), ElementsAre("outer_position", "set_inner_size", "outer_position"));
}

TEST(FakeShell, CloseRequestGoesThroughTheHookWhichMayRefuseIt) {
  FakeApp app;
  EventLog log(app, {"main"});
  FakeWindowPtr main = app.add_window(options_for("main"));
  FakeWindowPtr sticky = app.add_window(options_for("sticky-a"));
  app.drain_ui();

  // True means the window stayed open, because the log refuses "main".
  EXPECT_TRUE(main->user_close());
  EXPECT_FALSE(main->state().destroyed);
  EXPECT_TRUE(sticky->close());
  EXPECT_TRUE(sticky->state().destroyed);
  EXPECT_EQ(app.window("sticky-a"), nullptr);
  // The test's pointer keeps the object alive after removal, but its operations now answer with an
  // error.
  EXPECT_FALSE(sticky->show());

  std::vector<SeenEvent> seen = log.seen();
  // Adding windows also moves the focus, which is not the subject here; without this filter those
  // events would break the exact list below.
  seen.erase(std::remove_if(seen.begin(), seen.end(),
                            [](const SeenEvent& e) {
                              return e.kind == WindowEventKind::kFocused ||
                                     e.kind == WindowEventKind::kUnfocused;
                            }),
             seen.end());
  // "main" has no kDestroyed, since its close was refused.
  EXPECT_THAT(seen, ElementsAre(SeenEvent{"main", WindowEventKind::kCloseRequested, true},
                                SeenEvent{"sticky-a", WindowEventKind::kCloseRequested, true},
                                SeenEvent{"sticky-a", WindowEventKind::kDestroyed, true}));
}

TEST(FakeShell, ProgrammaticChangesRaiseTheirEventsLaterAndFocusMovesBetweenWindows) {
  FakeApp app;
  FakeWindowPtr main = app.add_window(options_for("main"));
  FakeWindowPtr sticky = app.add_window(options_for("sticky-a"));
  // Runs the events of adding the windows before the log is installed, so the log starts empty.
  app.drain_ui();
  EventLog log(app);

  EXPECT_TRUE(main->set_outer_position({1, 2}));
  EXPECT_TRUE(main->set_outer_position({1, 2}));  // unchanged: no event
  EXPECT_TRUE(main->set_inner_size({400, 300}));
  EXPECT_TRUE(main->set_focus());
  // Without this the four events might still be queued when the log is read.
  app.drain_ui();

  // "sticky-a", added last, held the focus, so it reports the loss before "main" reports the gain.
  // The repeated move to (1, 2) adds nothing.
  EXPECT_THAT(log.seen(), ElementsAre(SeenEvent{"main", WindowEventKind::kMoved, true},
                                      SeenEvent{"main", WindowEventKind::kResized, true},
                                      SeenEvent{"sticky-a", WindowEventKind::kUnfocused, true},
                                      SeenEvent{"main", WindowEventKind::kFocused, true}));
  EXPECT_TRUE(main->state().focused);
  EXPECT_FALSE(sticky->state().focused);
}

TEST(FakeShell, MonitorsDecideCurrentMonitorScaleAndPhysicalSizes) {
  FakeApp app;
  app.set_monitors(
      {Monitor{"left", {0, 0}, {2000, 1000}, 2.0}, Monitor{"right", {2000, 0}, {1000, 1000}, 1.0}});
  FakeWindowPtr window = app.add_window(options_for("main"));
  // The window starts on the left monitor, whose scale of 2 turns (10, 20) into (20, 40) and
  // 300x200 into 600x400.
  EXPECT_EQ(window->state().position, (PhysicalPosition{20, 40}));
  EXPECT_EQ(window->state().size, (PhysicalSize{600, 400}));
  EXPECT_EQ(window->scale_factor().value(), 2.0);

  // The window now spans 2100 to 2700, wholly on the right monitor, which covers 2000 to 3000.
  window->user_move_to({2100, 100});
  EXPECT_EQ(window->current_monitor().value()->name, "right");
  EXPECT_EQ(window->scale_factor().value(), 1.0);

  window->user_move_to({-5000, -5000});
  // No monitor overlaps the window, so there is no current one.
  EXPECT_EQ(window->current_monitor().value(), std::nullopt);
  EXPECT_TRUE(window->center());
  // Centred on the first monitor, although the window was on neither: (2000 - 600) / 2 is 700 and
  // (1000 - 400) / 2 is 300.
  EXPECT_EQ(window->state().position, (PhysicalPosition{700, 300}));

  app.set_scale_factor(1.5);
  EXPECT_EQ(window->scale_factor().value(), 1.5);
}

TEST(FakeShell, KeepsRecordsOfPageEventsLinksExitAndCreatedWindows) {
  FakeApp app;
  FakeWindowPtr main = app.add_window(options_for("main"));
  app.emit_all("desktop-sync-request", nullptr);
  EXPECT_TRUE(main->emit("desktop-notification-clicked", "a1"));
  EXPECT_TRUE(app.open_url("https://example.com/"));
  app.fail(AppOp::kOpenUrl, "열 수 없어요");
  EXPECT_EQ(app.open_url("https://example.com/2").error(), "열 수 없어요");
  ASSERT_TRUE(app.create_window(options_for("sticky-b")));
  // A label already in use is refused, and the refused attempt is not recorded either.
  EXPECT_FALSE(app.create_window(options_for("sticky-b")));
  app.exit(0);

  // The two records stay apart: the event for all is missing from the window's list, and the
  // window's own event is missing here.
  EXPECT_THAT(app.emitted_to_all(), ElementsAre(EmittedEvent{"desktop-sync-request", nullptr}));
  EXPECT_THAT(main->emitted(), ElementsAre(EmittedEvent{"desktop-notification-clicked", "a1"}));
  // The second link failed, so it was not recorded.
  EXPECT_THAT(app.opened_urls(), ElementsAre("https://example.com/"));
  // "main" came from add_window() and therefore does not count as created.
  ASSERT_EQ(app.created_windows().size(), 1u);
  EXPECT_EQ(app.created_windows()[0].label, "sticky-b");
  // The code is optional, so an exit with 0 differs from no exit at all.
  EXPECT_EQ(app.exit_code(), 0);
  EXPECT_NE(app.window("sticky-b"), nullptr);
}

TEST(FakeShell, KeepsTheTrayAndHandsItsMenuChoicesToTheHandlerOnTheUiThread) {
  FakeApp app;
  // No tray exists yet, so there is nobody to hand the choice to.
  EXPECT_FALSE(app.choose_tray_item("quit"));
  std::vector<std::string> chosen;
  TrayOptions options;
  options.menu = {{"show", "보기", false}, {"", "", true}, {"quit", "종료", false}};
  options.on_menu_item = [&](App& a, const std::string& id) {
    EXPECT_TRUE(a.on_ui_thread());
    chosen.push_back(id);
  };
  ASSERT_TRUE(app.create_tray(options));
  ASSERT_TRUE(app.set_process_identity("com.example.app"));

  EXPECT_TRUE(app.choose_tray_item("quit"));
  EXPECT_FALSE(app.tray_icon_event({}));  // no icon handler
  // Read without a lock because choose_tray_item() returns only after the handler has run.
  EXPECT_THAT(chosen, ElementsAre("quit"));
  EXPECT_EQ(app.tray()->menu.size(), 3u);
  EXPECT_EQ(app.process_identity(), "com.example.app");
}

TEST(FakeShell, AppDataDirIsSettableAndCanFail) {
  FakeApp app;
  EXPECT_EQ(app.app_data_dir().value().parent_path(), app.temp_root());
  app.set_app_data_dir(app.temp_root() / "elsewhere");
  EXPECT_EQ(app.app_data_dir().value(), app.temp_root() / "elsewhere");
  app.fail(AppOp::kAppDataDir, "없어요");
  EXPECT_EQ(app.app_data_dir().error(), "없어요");
  // Takes over from the failure text set above without clearing it first.
  app.throw_on(AppOp::kAppDataDir);
  EXPECT_THROW((void)app.app_data_dir(), std::runtime_error);
}

TEST(FakeShellDeathTest, WaitingForTheUiThreadWhileHoldingALockItNeedsAborts) {
  // This style runs the test binary afresh for the child, as a plain fork is unreliable once
  // threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The posted work blocks on the mutex held here, so the call queued behind it gets no answer.
  // After 200 ms the wait gives up and aborts, and the expected text is matched against the
  // message on stderr.
  EXPECT_DEATH(
      {
        FakeUiThread ui(std::chrono::milliseconds(200));
        std::mutex shared;
        std::lock_guard held(shared);
        ui.post([&] { std::lock_guard inner(shared); });
        ui.call([] { return 0; });
      },
      "waiting for the UI thread while holding a lock");
}

}  // namespace
}  // namespace pomizell::shell
