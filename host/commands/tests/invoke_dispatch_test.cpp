/*
 * Sends commands through invoke_dispatch against a fake app with a main and a sticky window, then
 * checks the answer, the layout store and the windows. The call() helper dispatches on the fake's
 * UI thread and hands back a RecordingResponder plus whether the name was handled. Commands
 * answered before the dispatcher returns can be checked at once; those answered by a pool or
 * writer thread need wait() first. The app, the layout writer and the pools are made anew for each
 * test.
 */
#include "commands/invoke_dispatch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "layout/window_layout_file.h"
#include "relay/http_state.h"
#include "shell/fake/fake_app.h"
#include "shell/fake/fake_window.h"
#include "storage/web_storage_check.h"

namespace pomizell::commands {
namespace {

using shell::Json;

// Records the one answer of a call; waits for it when the call runs as a task.
class RecordingResponder : public shell::Responder {
 public:
  // Both answers go through settle, and each clears the other's field: a resolve leaves no error,
  // and a reject leaves a null value.
  void resolve(const Json& value) override { settle(value, std::nullopt); }
  void reject(const std::string& text) override { settle(nullptr, text); }

  // The predicate tests the count, so an answer that came before the wait returns at once; without
  // one the assertion fails after five seconds.
  void wait() {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(5), [this] { return answers_ > 0; }));
  }
  // The accessors take no lock, so for an answer given on another thread read them only after
  // wait() has returned.
  int answers() const { return answers_; }
  const Json& value() const { return value_; }
  const std::optional<std::string>& error() const { return error_; }

 private:
  void settle(const Json& value, std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    // Counted rather than set as a flag, so that a test can tell a second answer from the first.
    ++answers_;
    value_ = value;
    error_ = std::move(error);
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  int answers_ = 0;
  Json value_;
  std::optional<std::string> error_;
};

class InvokeDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both shared states are in place before any command is dispatched. A failed assertion in here
    // makes gtest skip the test body.
    app.state().manage(layout_io, "WindowLayoutIo");
    auto http = relay::HttpState::create();
    ASSERT_TRUE(http);
    app.state().manage(std::make_shared<relay::HttpState>(std::move(*http)), "HttpState");
    shell::WindowOptions main;
    main.label = "main";
    main_window = app.add_window(main);
    shell::WindowOptions sticky;
    sticky.label = "sticky-a1";
    sticky_window = app.add_window(sticky);
  }

  // A close is answered before its save is written: the writer is done with the app before it goes.
  void TearDown() override {
    ASSERT_TRUE(layout_io->writes().wait_until_idle(std::chrono::seconds(10)));
  }

  // Dispatches on the UI thread, as the shell does; answers the responder and whether it handled.
  std::pair<std::shared_ptr<RecordingResponder>, bool> call(const std::string& command, Json args,
                                                            shell::WindowPtr window = nullptr) {
    auto responder = std::make_shared<RecordingResponder>();
    shell::Invocation invocation{command, std::move(args), window ? window : main_window,
                                 responder};
    // The invocation is a local captured by reference, which works because run_on_ui gives back
    // the dispatcher's result before this function returns.
    bool handled = app.run_on_ui([&] { return invoke_dispatch(app, pools, invocation); });
    return {responder, handled};
  }

  // Members are destroyed in reverse order, so the pool, whose destructor joins its threads, goes
  // before the layout writer and the app that its tasks may use.
  shell::FakeApp app;
  std::shared_ptr<layout::WindowLayoutIo> layout_io = std::make_shared<layout::WindowLayoutIo>();
  TaskPools pools;
  shell::WindowPtr main_window;
  shell::WindowPtr sticky_window;
};

TEST_F(InvokeDispatchTest, DeclinesNamesThatAreNotCommands) {
  for (const char* name :
       {"Close_current_window", "close-current-window", "", "shell:app/version", "HTTP_REQUEST"}) {
    auto [responder, handled] = call(name, Json::object());
    EXPECT_FALSE(handled) << name;
    // A declined call must stay unanswered, because the shell then rejects it itself.
    EXPECT_EQ(responder->answers(), 0) << name;
  }
}

TEST_F(InvokeDispatchTest, NativeNotificationAvailableIsAlwaysTrue) {
  // Neither an unknown argument nor a call from the sticky window changes the answer.
  auto [responder, handled] =
      call("native_notification_available", {{"ignored", 1}}, sticky_window);
  ASSERT_TRUE(handled);
  EXPECT_EQ(responder->value(), true);
  EXPECT_FALSE(responder->error());
}

TEST_F(InvokeDispatchTest, ArgumentErrorsNameTheKeyAndTheCommand) {
  // Rows cover arguments that are missing, null or of the wrong type. The first open_sticky_note
  // row has null x and y but expects alwaysOnTop, the missing key, to be named; the second passes
  // x as the string "1" and expects x.
  struct Case {
    const char* command;
    Json args;
    const char* key;
  } cases[] = {
      {"set_window_opacity", {{"opacity", "0.5"}}, "opacity"},
      {"set_window_opacity", Json::object(), "opacity"},
      {"send_desktop_notification", {{"title", "t"}, {"body", "b"}}, "alertId"},
      {"send_desktop_notification", {{"title", 1}, {"body", "b"}, {"alertId", "a"}}, "title"},
      {"set_current_window_always_on_top", {{"enabled", nullptr}}, "enabled"},
      {"open_external_url", {{"url", nullptr}}, "url"},
      {"open_sticky_note", {{"noteId", "a1"}, {"x", nullptr}, {"y", nullptr}}, "alwaysOnTop"},
      {"open_sticky_note", {{"noteId", "a1"}, {"x", "1"}, {"alwaysOnTop", true}}, "x"},
      {"open_reply_window", Json::object(), "accessCode"},
      {"http_request", {{"request", nullptr}}, "request"},
  };
  for (const Case& c : cases) {
    auto [responder, handled] = call(c.command, c.args);
    ASSERT_TRUE(handled) << c.command;
    // Some of these commands may be answered on another thread; for the rest this returns at once.
    responder->wait();
    ASSERT_TRUE(responder->error()) << c.command;
    EXPECT_NE(responder->error()->find(c.command), std::string::npos) << *responder->error();
    // The leading space keeps the command's own name from matching: "url" occurs in
    // "open_external_url", but " url" does not.
    EXPECT_NE(responder->error()->find(std::string(" ") + c.key), std::string::npos)
        << *responder->error();
    EXPECT_EQ(responder->answers(), 1);
  }
}

TEST_F(InvokeDispatchTest, ShowCurrentWindowWhenReadyShowsAndFocuses) {
  auto sticky = app.fake_window("sticky-a1");
  // Hidden first, so that being visible at the end proves that the command showed it.
  ASSERT_TRUE(sticky->hide());
  auto [responder, handled] = call("show_current_window_when_ready", Json::object(), sticky_window);
  ASSERT_TRUE(handled);
  EXPECT_EQ(responder->value(), nullptr);
  EXPECT_FALSE(responder->error());
  EXPECT_TRUE(*sticky->is_visible());
}

TEST_F(InvokeDispatchTest, ShowCurrentWindowWhenReadyFailsWhenTheWindowCannotShow) {
  app.fake_window("sticky-a1")->fail(shell::WindowOp::kShow);
  auto [responder, handled] = call("show_current_window_when_ready", Json::object(), sticky_window);
  ASSERT_TRUE(responder->error());
  EXPECT_EQ(*responder->error(), "창을 표시하지 못했어요.");
}

TEST_F(InvokeDispatchTest, CloseCurrentWindowSavesItAsClosedThenCloses) {
  auto [responder, handled] = call("close_current_window", Json::object(), sticky_window);
  ASSERT_TRUE(handled);
  EXPECT_FALSE(responder->error());
  // The close is answered while its save is still queued, so the store is read only once the queue
  // has been written.
  ASSERT_TRUE(layout::wait_for_queued_layout_saves(app, std::chrono::seconds(10)));
  auto store = layout::load_layout_store(app);
  ASSERT_TRUE(store.windows.count("sticky-a1"));
  EXPECT_FALSE(store.windows["sticky-a1"].open);
  // Lets UI work left over from the close run before the window is looked up.
  app.drain_ui();
  EXPECT_EQ(app.window("sticky-a1"), nullptr);
}

TEST_F(InvokeDispatchTest, CloseCurrentWindowClosesEvenWhenTheSaveFails) {
  // Without a data folder the save cannot be written, yet the command reports no error, since it
  // ignores the outcome of the save.
  app.fail(shell::AppOp::kAppDataDir);
  auto [responder, handled] = call("close_current_window", Json::object(), sticky_window);
  EXPECT_FALSE(responder->error());
  app.drain_ui();
  EXPECT_EQ(app.window("sticky-a1"), nullptr);
}

TEST_F(InvokeDispatchTest, CheckWebStorageAnswersTheFolderStateFromThePool) {
  struct Case {
    const char* what;
    bool data_folder_fails;
    const char* state;
  } cases[] = {{"a writable data folder", false, "ok"}, {"no data folder", true, "unwritable"}};
  // Settles the expected firstState before the loop. If nothing was kept earlier in the process,
  // it is the writable state, so the second case expects "unwritable" as its state but still "ok"
  // as its firstState.
  const std::string first_state{storage::storage_state_name(
      storage::run_first_storage_state().keep(storage::StorageState::kWritable))};
  for (const Case& c : cases) {
    if (c.data_folder_fails) app.fail(shell::AppOp::kAppDataDir);
    auto [responder, handled] = call("check_web_storage", {{"ignored", 1}}, sticky_window);
    ASSERT_TRUE(handled) << c.what;
    responder->wait();
    EXPECT_FALSE(responder->error()) << c.what;
    // The run's first answer stays: the first case's, unless a check ran before in this process.
    EXPECT_EQ(responder->value().at("state"), c.state) << c.what;
    EXPECT_EQ(responder->value().at("firstState"), first_state) << c.what;
    EXPECT_EQ(responder->answers(), 1) << c.what;
  }
  // The answer alone does not show where the check ran, so the table entry is checked too.
  EXPECT_EQ(find_host_command("check_web_storage")->runs_on, RunsOn::kBlockingPool);
}

// The pin is answered once its save is written (on the layout writer thread), with the save's
// failure when it fails.
TEST_F(InvokeDispatchTest, AlwaysOnTopIsAnsweredWithItsSave) {
  auto [pinned, handled] = call("set_current_window_always_on_top", {{"enabled", true}});
  ASSERT_TRUE(handled);
  pinned->wait();
  EXPECT_FALSE(pinned->error());
  // No wait for the save queue is needed here: the answer comes only after the save is written.
  auto store = layout::load_layout_store(app);
  ASSERT_TRUE(store.windows.count("main"));
  EXPECT_TRUE(store.windows["main"].always_on_top);
  EXPECT_TRUE(store.windows["main"].open);

  // Set only after the first pin was saved. The second call still changes the pin, so the error it
  // reports is that of the save.
  app.fail(shell::AppOp::kAppDataDir);
  auto [unsaved, ignored] = call("set_current_window_always_on_top", {{"enabled", false}});
  unsaved->wait();
  EXPECT_EQ(unsaved->error(), "창 배치 저장 위치를 찾지 못했어요.");
  EXPECT_EQ(unsaved->answers(), 1);
}

}  // namespace
}  // namespace pomizell::commands
