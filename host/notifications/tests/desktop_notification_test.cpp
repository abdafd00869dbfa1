// The notification command against a fake notification service and the fake shell.
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notifications/desktop_notification.h"
#include "shell/fake/fake_app.h"

namespace pomizell::notifications {
namespace {

using namespace std::chrono_literals;
using shell::Json;

// How the fake service treats a notification it is asked to show.
enum class Behaviour {
  // Plays a service that accepts. Only the show answer is sent by show itself, so a test decides
  // when the outcome arrives by calling report.
  kShows,           // reports it shown at once and keeps the outcome callback
  kRefuses,         // reports a refusal and lets both callbacks go
  kNeverAnswers,    // keeps both callbacks and calls neither until told to
  kDropsCallbacks,  // lets both callbacks go uncalled
};

// Stands in for the desktop's notification service and records every request in call order. Tests
// then play the service by index: answer sends a show answer and report sends an outcome through
// the callbacks stored for that entry.
class FakeNotificationServer final : public shell::NotificationServer {
 public:
  explicit FakeNotificationServer(Behaviour behaviour) : behaviour_(behaviour) {}

  // Every request is recorded, even one that is refused or dropped, so count tells how many got
  // past the command's own checks. In those two cases the entry holds empty callbacks, because
  // they are reset before being moved into the list.
  void show(const shell::Toast& toast, shell::ToastCallbacks callbacks,
            std::chrono::milliseconds limit) override {
    switch (behaviour_) {
      case Behaviour::kShows:
        callbacks.on_shown({shell::ShowAnswer::Kind::kShown, {}});
        break;
      case Behaviour::kRefuses:
        callbacks.on_shown({shell::ShowAnswer::Kind::kRefused, "가짜 알림 서비스가 꺼져 있어요."});
        callbacks = {};
        break;
      case Behaviour::kNeverAnswers:
        break;
      case Behaviour::kDropsCallbacks:
        callbacks = {};
        break;
    }
    // Locked only after on_shown has run, so a callback that reaches back into this fake does not
    // deadlock on the mutex.
    std::lock_guard lock(mutex_);
    shown_.push_back({toast, std::move(callbacks), limit});
  }
  bool available() override { return true; }

  std::size_t count() {
    std::lock_guard lock(mutex_);
    return shown_.size();
  }
  shell::Toast toast(std::size_t i) {
    std::lock_guard lock(mutex_);
    return shown_.at(i).toast;
  }
  std::chrono::milliseconds answer_within(std::size_t i) {
    std::lock_guard lock(mutex_);
    return shown_.at(i).answer_within;
  }
  // The callback is invoked on a copy after the lock inside callbacks has been released.
  void answer(std::size_t i, shell::ShowAnswer::Kind kind) { callbacks(i).on_shown({kind, {}}); }
  void report(std::size_t i, shell::ToastOutcome outcome) { callbacks(i).on_outcome(outcome); }

 private:
  struct Shown {
    shell::Toast toast;
    shell::ToastCallbacks callbacks;
    std::chrono::milliseconds answer_within;
  };
  // Hands out a copy and leaves the stored callbacks in place, so one entry can be answered or
  // reported more than once. The tests for late and repeated answers rely on that.
  shell::ToastCallbacks callbacks(std::size_t i) {
    std::lock_guard lock(mutex_);
    return shown_.at(i).callbacks;
  }

  const Behaviour behaviour_;
  std::mutex mutex_;
  std::vector<Shown> shown_;
};

struct PageAnswer {
  bool ok = false;
  Json value;
  std::string error;
};

// Keeps the first answer for the test to wait on and counts all of them, so a wrong second answer
// shows up in answers instead of as an exception.
class RecordingResponder final : public shell::Responder {
 public:
  void resolve(const Json& value) override { settle({true, value, {}}); }
  void reject(const std::string& text) override { settle({false, nullptr, text}); }

  // Gives nothing on a time-out and leaves the future usable, so a test may wait again. A
  // successful wait consumes the future through get, so it may happen only once per responder.
  std::optional<PageAnswer> wait(std::chrono::milliseconds limit = 10s) {
    if (future_.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return future_.get();
  }
  int answers() const { return answers_; }

 private:
  void settle(PageAnswer answer) {
    // A second set_value would throw std::future_error. The post-increment lets only the caller
    // that saw 0 set the promise; later ones just raise the count.
    if (answers_++ == 0) promise_.set_value(std::move(answer));
  }
  // Must stay declared before future_, whose initializer calls get_future on it; members are
  // initialized in declaration order.
  std::promise<PageAnswer> promise_;
  std::future<PageAnswer> future_ = promise_.get_future();
  std::atomic<int> answers_{0};
};

// The fake shell, with what the main window looked like at the moment each page event was sent.
class RecordingApp final : public shell::App {
 public:
  struct Sent {
    shell::EmittedEvent event;
    // A copy of the window state taken inside emit_all, so later changes to the window do not
    // alter it.
    shell::FakeWindowState main_then;
  };

  explicit RecordingApp(shell::FakeApp& fake) : fake_(fake) {}

  shell::WindowPtr window(const std::string& label) override { return fake_.window(label); }
  std::vector<shell::WindowPtr> windows() override { return fake_.windows(); }
  Result<shell::WindowPtr> create_window(const shell::WindowOptions& options) override {
    return fake_.create_window(options);
  }
  // Records the event here instead of forwarding it to the fake. Without a main window a default
  // state is stored.
  void emit_all(const std::string& event, const Json& payload) override {
    shell::FakeWindowPtr main = fake_.fake_window("main");
    std::lock_guard lock(mutex_);
    sent_.push_back({{event, payload}, main ? main->state() : shell::FakeWindowState{}});
    changed_.notify_all();
  }
  void exit(int code) override { fake_.exit(code); }
  bool exit_requested() const override { return fake_.exit_requested(); }
  void post_to_ui(std::function<void()> work) override { fake_.post_to_ui(std::move(work)); }
  bool on_ui_thread() const override { return fake_.on_ui_thread(); }
  Result<std::filesystem::path> app_data_dir() override { return fake_.app_data_dir(); }
  Status open_url(const std::string& url) override { return fake_.open_url(url); }
  shell::ManagedState& state() override { return fake_.state(); }

  // Returns everything recorded once count events are there or the limit has passed. The result
  // can therefore be shorter than count, and callers check its size before indexing.
  std::vector<Sent> wait_for_events(std::size_t count, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return sent_.size() >= count; });
    return sent_;
  }

 private:
  shell::FakeApp& fake_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Sent> sent_;
};

// Starts hidden and unfocused, so a test that later finds the window visible and focused knows
// that the activation did it.
shell::WindowOptions main_window_options() {
  shell::WindowOptions options;
  options.label = "main";
  options.width = 430;
  options.height = 690;
  options.visible = false;
  options.focused = false;
  return options;
}

class DesktopNotification : public ::testing::Test {
 protected:
  // Returns without waiting for the answer; the caller waits on the responder, or plays the
  // service first and waits afterwards.
  std::shared_ptr<RecordingResponder> send(shell::NotificationServer* server,
                                           DesktopNotificationRequest request,
                                           std::chrono::milliseconds wait = kFirstAnswerWait) {
    auto responder = std::make_shared<RecordingResponder>();
    send_desktop_notification(app, server, std::move(request), responder, wait);
    return responder;
  }

  shell::FakeApp fake;
  shell::FakeWindowPtr main = fake.add_window(main_window_options());
  // Holds a reference to fake, so it is declared after it and destroyed before it.
  RecordingApp app{fake};
};

TEST_F(DesktopNotification, AShownNotificationAnswersNullAndKeepsItsTextsAsGiven) {
  FakeNotificationServer server(Behaviour::kShows);
  auto answer = send(&server, {" 새 게임방! ", "", "room-a-1"})->wait();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok) << answer->error;
  EXPECT_EQ(answer->value, nullptr);
  ASSERT_EQ(server.count(), 1u);
  EXPECT_EQ(server.toast(0).title, " 새 게임방! ");
  EXPECT_EQ(server.toast(0).body, "");
  EXPECT_EQ(server.answer_within(0), kFirstAnswerWait);
}

TEST_F(DesktopNotification, ARequestThatFailsItsChecksShowsNothing) {
  FakeNotificationServer server(Behaviour::kShows);
  // One byte over the longest accepted title; the second request has valid texts and fails only on
  // the slash in its id.
  auto texts = send(&server, {std::string(161, 'a'), "b", "id"})->wait();
  auto id = send(&server, {"t", "b", "room/a"})->wait();
  ASSERT_TRUE(texts && id);
  EXPECT_EQ(texts->error, kInvalidTextsText);
  EXPECT_EQ(id->error, kInvalidAlertIdText);
  EXPECT_EQ(server.count(), 0u);
}

TEST_F(DesktopNotification, ARefusalAnswersWithTheServicesOwnText) {
  FakeNotificationServer server(Behaviour::kRefuses);
  auto answer = send(&server, {"t", "b", "id"})->wait();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->error, std::string(kShowFailedPrefix) + "가짜 알림 서비스가 꺼져 있어요.");
}

TEST_F(DesktopNotification, WithoutAServiceNothingIsShown) {
  auto answer = send(nullptr, {"t", "b", "id"})->wait();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error, std::string(kShowFailedPrefix) + kNoServiceText);
}

TEST_F(DesktopNotification, NoAnswerInTimeIsNotReportedAsShownAndALateShowStillLeadsToItsAlert) {
  FakeNotificationServer server(Behaviour::kNeverAnswers);
  auto responder = send(&server, {"t", "b", "late-1"});
  // The time-out proves that the page has heard nothing yet, and the same responder can still be
  // waited on below.
  EXPECT_FALSE(responder->wait(50ms));
  // The fake does not watch the limit it was given, so the test reports the missing answer itself.
  server.answer(0, shell::ShowAnswer::Kind::kNoAnswer);
  auto answer = responder->wait();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error, kNoAnswerText);

  // Shown after the page stopped waiting: no second answer, and a click still counts.
  server.answer(0, shell::ShowAnswer::Kind::kShown);
  // The count would be 2 if the late show had been passed on to the page.
  EXPECT_EQ(responder->answers(), 1);
  server.report(0, shell::ToastOutcome::kActivated);
  auto sent = app.wait_for_events(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].event, (shell::EmittedEvent{kNotificationClickedEvent, "late-1"}));
}

TEST_F(DesktopNotification, NothingOfANotificationOutlivesTheServicesCallbacks) {
  FakeNotificationServer server(Behaviour::kDropsCallbacks);
  auto responder = std::make_shared<RecordingResponder>();
  std::weak_ptr<RecordingResponder> watched = responder;
  // The test gives up its own reference here, leaving only the weak pointer. The check follows at
  // once, so everything that held the responder must be gone by the time the call returns.
  send_desktop_notification(app, &server, {"t", "b", "id"}, std::move(responder));
  EXPECT_TRUE(watched.expired());
}

TEST_F(DesktopNotification, ActivationBringsTheMainWindowBackBeforeThePagesHearOfIt) {
  // Minimized on top of being hidden, so the activation has both states to undo.
  main->user_minimize();
  FakeNotificationServer server(Behaviour::kShows);
  ASSERT_TRUE(send(&server, {"t", "b", "settings-test-1712345678901"})->wait()->ok);

  server.report(0, shell::ToastOutcome::kActivated);
  auto sent = app.wait_for_events(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].event,
            (shell::EmittedEvent{kNotificationClickedEvent, "settings-test-1712345678901"}));
  // These look at the state captured while the event was being sent. Had the window been restored
  // after the event, the checks would fail even though its final state is right.
  EXPECT_TRUE(sent[0].main_then.visible);
  EXPECT_FALSE(sent[0].main_then.minimized);
  EXPECT_TRUE(sent[0].main_then.focused);
}

TEST_F(DesktopNotification, DismissalChangesNothingAndOnlyTheFirstOutcomeCounts) {
  FakeNotificationServer server(Behaviour::kShows);
  ASSERT_TRUE(send(&server, {"t", "b", "id"})->wait()->ok);
  server.report(0, shell::ToastOutcome::kDismissed);
  server.report(0, shell::ToastOutcome::kActivated);
  // That no event comes can only be shown by letting time pass, so this waits out the full 200 ms.
  EXPECT_TRUE(app.wait_for_events(1, 200ms).empty());
  // An empty call list is stricter than an unchanged state: the window was not even asked for
  // anything.
  EXPECT_TRUE(main->calls().empty());
  EXPECT_FALSE(main->state().visible);
}

TEST_F(DesktopNotification, EachNotificationWaitsForItsOwnOutcome) {
  FakeNotificationServer server(Behaviour::kShows);
  for (const char* id : {"a-1", "b-2", "c-3"}) {
    ASSERT_TRUE(send(&server, {id, "b", id})->wait()->ok);
  }
  // Each notification is sent with its id as its title, so the recorded title tells which payload
  // to expect: index 1 gives "b-2".
  auto id_of = [&](std::size_t i) { return Json(server.toast(i).title); };

  // Reported out of order, with the dismissal of a neighbour in between, so an outcome tied to the
  // wrong notification would yield another id or an extra event.
  server.report(1, shell::ToastOutcome::kActivated);
  server.report(0, shell::ToastOutcome::kDismissed);
  auto sent = app.wait_for_events(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].event.payload, id_of(1));

  server.report(2, shell::ToastOutcome::kActivated);
  // Recorded events accumulate, so the new one is second: "b-2" stays at index 0 and "c-3" follows
  // at index 1.
  sent = app.wait_for_events(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].event.payload, id_of(2));
}

}  // namespace
}  // namespace pomizell::notifications
