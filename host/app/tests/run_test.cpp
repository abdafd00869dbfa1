/*
 * Drives run_with from the instance claim to the exit code with a builder that needs no display.
 * Tests take working dependencies from the fixture, replace the pieces they are about, and
 * afterwards read what the builder recorded, the temporary error file and their own captured
 * variables. The recording builder stores the setup and quit hooks without calling them, so the
 * tests about the instance claim call them later on a fake app. That works because the hooks share
 * ownership of the claim.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <limits>

#include "common/named_thread.h"
#include "layout/tests/layout_test_support.h"
#include "relay/http_state.h"
#include "shell/fake/fake_app.h"

namespace pomizell::app {
namespace {

using namespace std::chrono_literals;

// What the builder saw; it outlives the builder, which `run_with` destroys before it returns.
struct Registrations {
  bool loop_ran = false;
  // Stays false when run_with releases the builder instead of destroying it.
  bool builder_destroyed = false;
  std::vector<shell::Facility> facilities;
  std::vector<std::string> hooks;
  std::vector<std::string> state_order;
  shell::SetupHook setup;
  shell::QuitHook quit;
};

// Records what `run` registers; its event loop ends at once with the given answer.
class RecordingBuilder : public shell::AppBuilder {
 public:
  RecordingBuilder(Result<int> answer, Registrations* seen)
      : answer_(std::move(answer)), seen_(seen) {}
  ~RecordingBuilder() override { seen_->builder_destroyed = true; }
  shell::ManagedState& state() override { return state_; }
  void add_facility(shell::Facility facility) override { seen_->facilities.push_back(facility); }
  // The handler is dropped; what counts is the order in which the hooks arrive.
  void on_invoke(shell::InvokeHandler) override { seen_->hooks.push_back("invoke"); }
  void on_setup(shell::SetupHook hook) override {
    seen_->hooks.push_back("setup");
    seen_->setup = std::move(hook);
  }
  void on_window_event(shell::WindowEventHook) override { seen_->hooks.push_back("window-event"); }
  // Page calls and the quit hook stay out of `hooks`, so the order checked below covers the other
  // three.
  void on_page_calls(shell::PageCallsHook) override {}
  void on_quit(shell::QuitHook hook) override { seen_->quit = std::move(hook); }
  Result<int> run(config::AppContext) override {
    seen_->loop_ran = true;
    // Read during the loop, because the state goes with the builder before the test can look.
    seen_->state_order = state_.registration_order();
    if (during_loop) during_loop();
    return answer_;
  }

  // Optional work inside the loop, done while the state is registered and before run_with begins
  // its shutdown.
  std::function<void()> during_loop;

 private:
  shell::ManagedState state_;
  Result<int> answer_;
  // Not owned: the destructor writes through it, so it has to outlive the builder.
  Registrations* seen_;
};

class RunTest : public ::testing::Test {
 protected:
  // A set of dependencies that starts up and ends with `answer`. The instance claim and show_fatal
  // stay absent, so a plain test claims nothing and its fatal lines go to the error file alone.
  // Each call opens a new temporary file and forgets the one before.
  RunDependencies dependencies(Result<int> answer = 0) {
    RunDependencies d;
    d.make_http_state = []() -> Result<std::shared_ptr<relay::HttpState>> {
      auto state = relay::HttpState::create();
      if (!state) return state.failure();
      return std::make_shared<relay::HttpState>(std::move(*state));
    };
    d.make_builder = [this, answer] { return std::make_unique<RecordingBuilder>(answer, &seen); };
    d.asset_table = [] { return assets::AssetTable(); };
    d.build_context = [](assets::AssetTable table) {
      // 32 x 32 pixels of 4 bytes each make 4096. Being static, the buffer stays valid after the
      // lambda returns.
      static const uint8_t pixels[4096] = {};
      return config::build_app_context(std::move(table), {pixels, 32, 32});
    };
    d.errors = errors_ = std::tmpfile();
    return d;
  }

  // Reads the file from its start, so a call gives everything written so far. The int keeps EOF
  // apart from a byte of value 255.
  std::string error_output() {
    std::rewind(errors_);
    std::string text;
    for (int c; (c = std::fgetc(errors_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

  void TearDown() override {
    // Null when the test has already closed its file.
    if (errors_) std::fclose(errors_);
  }

  Registrations seen;
  std::FILE* errors_ = nullptr;
};

TEST_F(RunTest, RegistersStateFacilitiesAndHooksInOrderThenRunsTheLoop) {
  EXPECT_EQ(run_with(dependencies(0)), 0);
  ASSERT_TRUE(seen.loop_ran);
  EXPECT_EQ(seen.state_order, (std::vector<std::string>{"HttpState", "WindowLayoutDebouncer",
                                                        "WindowLayoutIo", "WindowOpacityStyles"}));
  using shell::Facility;
  EXPECT_EQ(seen.facilities,
            (std::vector<Facility>{Facility::kNotifications, Facility::kProcessRestart,
                                   Facility::kUpdater, Facility::kUrlOpener, Facility::kAutostart,
                                   Facility::kSecretStore}));
  EXPECT_EQ(seen.hooks, (std::vector<std::string>{"invoke", "setup", "window-event"}));
  EXPECT_TRUE(seen.quit) << "pending layouts are saved at quit";
  EXPECT_EQ(error_output(), "");
}

// Seven is neither the success code nor the fatal 101, so it can come from the loop's answer
// alone.
TEST_F(RunTest, TheLoopsExitCodeIsTheProcesss) { EXPECT_EQ(run_with(dependencies(7)), 7); }

// A builder whose loop starts a named thread running `work`.
RunDependencies with_thread_in_loop(RunDependencies d, Registrations* seen,
                                    std::function<void()> work, RecordingBuilder** made = nullptr) {
  // The work and the pointer are captured by value, since this lambda runs after the function has
  // returned.
  d.make_builder = [seen, work, made] {
    auto builder = std::make_unique<RecordingBuilder>(0, seen);
    builder->during_loop = [work] { ASSERT_TRUE(spawn_named_thread("pomizell-test", work)); };
    // Noted before the ownership moves to run_with, so that a test can still free a builder that
    // run_with has released.
    if (made) *made = builder.get();
    return builder;
  };
  return d;
}

// The thread asks for a pause of 60 seconds while run_with gives its threads 200 ms, so it ends in
// time only if the stop wakes it. The flag starts as true, so the test also fails if the pause
// never reports that it was cut short.
TEST_F(RunTest, TheApplicationGoesOnlyOnceItsThreadsHaveEndedTheirPauses) {
  std::atomic<bool> paused_whole_time{true};
  EXPECT_EQ(run_with(with_thread_in_loop(dependencies(), &seen,
                                         [&] { paused_whole_time = pause_named_thread(60s); })),
            0);
  EXPECT_FALSE(paused_whole_time);
  EXPECT_TRUE(seen.builder_destroyed);
}

// The thread waits on a future and not in pause_named_thread, so the stop cannot wake it. After
// 200 ms run_with gives up and releases the builder, which must then still be alive. The closure
// holds its own copy of the shared future, so it needs nothing from the test's stack.
TEST_F(RunTest, AThreadThatDoesNotEndKeepsTheApplicationForTheRestOfTheProcess) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  RecordingBuilder* kept = nullptr;
  EXPECT_EQ(run_with(with_thread_in_loop(
                dependencies(), &seen, [released] { released.wait(); }, &kept)),
            0);
  EXPECT_FALSE(seen.builder_destroyed);
  // Lets the thread end first; the builder then belongs to the test, as run_with gave up its
  // ownership.
  release.set_value();
  delete kept;  // the thread held nothing of it; a process would simply end here
}

TEST_F(RunTest, FatalStartUpPathsEndWith101AndShowTheirLineOnStderrAndToTheUser) {
  const std::string http_line =
      "failed to create http client: " + std::string(relay::kClientSetupFailedText);
  // Each case spoils one otherwise working dependency. No system can provide a stack of the
  // largest size_t, so the thread case fails in the real thread creation; the system's reason
  // follows the text, which is why lines are compared by their start.
  struct Case {
    const char* name;
    std::function<void(RunDependencies&)> break_it;
    std::string line;  // the whole line, or its start where the system adds the reason
  } cases[] = {
      {"http client",
       [](RunDependencies& d) {
         d.make_http_state = [] {
           return Result<std::shared_ptr<relay::HttpState>>(
               fail(std::string(relay::kClientSetupFailedText)));
         };
       },
       http_line},
      {"context thread",
       [](RunDependencies& d) { d.context_stack = std::numeric_limits<std::size_t>::max(); },
       "unable to create thread with 8MiB stack: "},
      {"context build",
       [](RunDependencies& d) {
         d.build_context = [](assets::AssetTable) {
           return Result<config::AppContext>(fail("a fixed value did not parse"));
         };
       },
       "failed to build the generated application context: a fixed value did not parse"},
      {"another instance that did not take the handover",
       [](RunDependencies& d) {
         d.claim_instance = [] {
           // Not handed over, but with a reason: run_with uses that reason as the whole fatal
           // line.
           return shell::InstanceStart{false, "이미 실행 중인 포미젤이 응답하지 않아요.", nullptr};
         };
       },
       "이미 실행 중인 포미젤이 응답하지 않아요."},
  };
  for (const Case& c : cases) {
    // Clears what the case before recorded, so that loop_ran speaks for this case.
    seen = {};
    RunDependencies d = dependencies();
    std::vector<std::string> shown;
    d.show_fatal = [&shown](const std::string& line) { shown.push_back(line); };
    c.break_it(d);
    EXPECT_EQ(run_with(std::move(d)), kFatalExitCode) << c.name;
    EXPECT_FALSE(seen.loop_ran) << c.name;
    const std::string output = error_output();
    EXPECT_TRUE(output.starts_with(c.line)) << c.name << ": " << output;
    // The first newline has to be the last character, which rules out a second line. The user sees
    // the same text without that newline.
    EXPECT_EQ(output.find('\n'), output.size() - 1) << c.name << ": one line: " << output;
    EXPECT_EQ(shown, std::vector<std::string>{output.substr(0, output.size() - 1)}) << c.name;
    // The next case opens a file of its own, so this one is closed here; the null keeps TearDown
    // from closing it a second time.
    std::fclose(errors_);
    errors_ = nullptr;
  }
  // The search starts at position 1 to pass over the message at the very start; a hit further on
  // would be a repetition inside the reason.
  EXPECT_EQ(http_line.find("failed to create http client", 1), std::string::npos)
      << "the reason repeats the message: " << http_line;
}

// The builder exists here and its run is what fails, so the fatal line comes after the shutdown
// steps.
TEST_F(RunTest, AnApplicationThatCannotBeBuiltEndsWith101) {
  RunDependencies d = dependencies(fail("cannot open the display"));
  std::vector<std::string> shown;
  d.show_fatal = [&shown](const std::string& line) { shown.push_back(line); };
  EXPECT_EQ(run_with(std::move(d)), kFatalExitCode);
  EXPECT_EQ(error_output(), "error while running Pomizell: cannot open the display\n");
  EXPECT_EQ(shown,
            std::vector<std::string>{"error while running Pomizell: cannot open the display"});
}

// Stands for the session's instance key: records the handover handler that the run installs, and
// whether the run said it quits.
class RecordingClaim final : public shell::InstanceClaim {
 public:
  // Both pointers lead to variables of the test, which therefore have to outlive the claim. A test
  // that does not care about the quit leaves the second one null.
  explicit RecordingClaim(std::function<void()>* show, bool* quitting = nullptr)
      : show_(show), quitting_(quitting) {}
  void on_handover(std::function<void()> show) override { *show_ = std::move(show); }
  void quitting() override {
    if (quitting_) *quitting_ = true;
  }

 private:
  std::function<void()>* show_;
  bool* quitting_;
};

TEST_F(RunTest, AStartThatHandedOverEndsWith0BeforeItBuildsAnything) {
  RunDependencies d = dependencies();
  bool client_built = false;
  bool builder_made = false;
  // The first field says that the other instance has taken over; this start then needs neither a
  // reason nor a claim.
  d.claim_instance = [] { return shell::InstanceStart{true, {}, nullptr}; };
  d.make_http_state = [&client_built]() -> Result<std::shared_ptr<relay::HttpState>> {
    client_built = true;
    return fail("not reached");
  };
  d.make_builder = [&builder_made]() -> std::unique_ptr<shell::AppBuilder> {
    builder_made = true;
    return nullptr;
  };
  EXPECT_EQ(run_with(std::move(d)), 0);
  EXPECT_FALSE(client_built);
  EXPECT_FALSE(builder_made);
  EXPECT_FALSE(seen.loop_ran);
  EXPECT_EQ(error_output(), "Pomizell already runs in this session: handed over to it\n");
}

TEST_F(RunTest, TheSelfCheckIsAnsweredBeforeAnythingIsBuilt) {
  RunDependencies d = dependencies();
  bool claimed = false;
  bool builder_made = false;
  d.arguments = {"--self-check"};
  d.output = std::tmpfile();
  d.claim_instance = [&claimed] {
    claimed = true;
    return shell::InstanceStart{};
  };
  d.make_builder = [&builder_made]() -> std::unique_ptr<shell::AppBuilder> {
    builder_made = true;
    return nullptr;
  };
  // Kept apart because d is moved from below, and the answer is read from this file afterwards.
  std::FILE* output = d.output;
  EXPECT_EQ(run_with(std::move(d)), 0);
  std::rewind(output);
  char line[64] = {};
  EXPECT_STREQ(std::fgets(line, sizeof line, output), "pomizell self-check: ok\n");
  std::fclose(output);
  // The check is answered ahead of the claim, so an instance that is already running cannot get in
  // its way.
  EXPECT_FALSE(claimed);
  EXPECT_FALSE(builder_made);
  EXPECT_EQ(error_output(), "");
}

TEST_F(RunTest, TheQuitWaitsForWhatWasQueuedForTheLayoutFile) {
  std::atomic<bool> written{false};
  RunDependencies d = dependencies();
  d.make_builder = [this, &written] {
    auto builder = std::make_unique<RecordingBuilder>(0, &seen);
    // Captures the address of the state inside the builder, which stays put when the unique_ptr is
    // moved out.
    builder->during_loop = [state = &builder->state(), &written] {
      // A write that takes longer than the threads are given to end.
      state->get<layout::WindowLayoutIo>().writes().push(
          [&written] {
            // Three times 200 ms is 600 ms: a quit that waited for the named threads alone would
            // be over while `written` was still false.
            std::this_thread::sleep_for(kThreadStopLimit * 3);
            written = true;
            return Status{};
          },
          {});
    };
    return builder;
  };
  EXPECT_EQ(run_with(std::move(d)), 0);
  EXPECT_TRUE(written) << "the process would have ended before the write";
}

TEST_F(RunTest, TheFirstStartShowsItsWidgetWhenALaterOneHandsOverOnceSetUp) {
  std::function<void()> show;
  RunDependencies d = dependencies();
  d.claim_instance = [&show] {
    return shell::InstanceStart{false, {}, std::make_unique<RecordingClaim>(&show)};
  };
  EXPECT_EQ(run_with(std::move(d)), 0);
  ASSERT_TRUE(seen.setup);

  // The sync clock that setup starts holds the app for the rest of the process.
  auto& app = *new shell::FakeApp;
  layout::testing_support::register_layout_state(app);
  shell::WindowOptions options;
  options.label = "main";
  shell::FakeWindowPtr main = app.add_window(options);
  // Hidden first, so that a visible window at the end can be put down to the handover.
  ASSERT_TRUE(main->hide());

  app.fail(shell::AppOp::kCreateTray);
  // The same hook is called twice: this time setup_app fails, and the claim gets a handler only
  // after a success.
  EXPECT_FALSE(seen.setup(app));
  EXPECT_FALSE(show) << "a start-up that failed takes no handover";
  app.clear_failure(shell::AppOp::kCreateTray);
  ASSERT_TRUE(seen.setup(app));
  ASSERT_TRUE(show);
  // Installing the handler shows nothing by itself; it has to be called.
  EXPECT_FALSE(main->state().visible);
  // The handler works on windows, so it is run on the UI thread.
  app.run_on_ui(show);
  EXPECT_TRUE(main->state().visible);
  EXPECT_TRUE(main->state().focused);
}

TEST_F(RunTest, TheQuitTellsTheClaimSoThatALaterStartWaitsForItsEnd) {
  std::function<void()> show;
  bool quitting = false;
  RunDependencies d = dependencies();
  d.claim_instance = [&show, &quitting] {
    return shell::InstanceStart{false, {}, std::make_unique<RecordingClaim>(&show, &quitting)};
  };
  EXPECT_EQ(run_with(std::move(d)), 0);
  ASSERT_TRUE(seen.quit);
  // The recording builder's loop does not call the quit hook, so the run by itself has not told
  // the claim anything.
  EXPECT_FALSE(quitting);
  shell::FakeApp app;
  layout::testing_support::register_layout_state(app);
  seen.quit(app);
  EXPECT_TRUE(quitting);
}

}  // namespace
}  // namespace pomizell::app
