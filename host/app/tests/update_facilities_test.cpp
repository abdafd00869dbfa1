// The restart in place through the page call: an executable that cannot be run leaves the program
// running, and every call that asked answers why; what was queued for the layout file before the
// restart is written before the image is replaced, and a quit asked for in the same turn wins.
#include "app/update_facilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/window_commands.h"
#include "common/named_thread.h"
#include "layout/window_layout_debouncer.h"
#include "layout/window_layout_file.h"
#include "shell/fake/fake_app.h"

namespace pomizell::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kRestartFailed = "프로그램을 다시 시작하지 못했어요.";

class AwaitedResponder final : public shell::Responder {
 public:
  void resolve(const shell::Json& value) override {
    answer_.set_value("resolved: " + value.dump());
  }
  void reject(const std::string& text) override { answer_.set_value(text); }
  std::string wait() {
    if (future_.wait_for(20s) != std::future_status::ready) return "no answer";
    return future_.get();
  }

 private:
  std::promise<std::string> answer_;
  std::future<std::string> future_ = answer_.get_future();
};

config::AppContext test_context() {
  static const uint8_t pixels[4] = {};
  auto context = config::build_app_context(assets::AssetTable(), {pixels, 1, 1});
  if (!context) throw std::runtime_error(context.error());
  return std::move(*context);
}

struct UnrunnableCase {
  const char* name;
  const char* content;
  fs::perms mode;
};

class RestartThatFails : public ::testing::TestWithParam<UnrunnableCase> {};

TEST_P(RestartThatFails, LeavesTheProgramRunningAndAnswersTheFailure) {
  shell::FakeApp app;
  const fs::path executable = app.temp_root() / "bin" / "pomizell";
  fs::create_directories(executable.parent_path());
  std::ofstream(executable) << GetParam().content;
  fs::permissions(executable, GetParam().mode);

  config::AppContext context = test_context();
  shell::PageCalls calls(app, context, true);
  UpdateFacilities updates{Result<fs::path>(executable)};
  updates.add_page_calls(app, context, calls);
  shell::WindowOptions options;
  options.label = "main";
  shell::FakeWindowPtr main = app.add_window(options);

  auto ask = [&] {
    auto responder = std::make_shared<AwaitedResponder>();
    const std::string message =
        std::string(kKey) + R"({"command":"shell:process/restart","args":{}})";
    app.run_on_ui([&] { calls.handle({main, true, kKey}, message, responder); });
    return responder;
  };
  // Two calls while one restart is under way, then one more after it failed.
  auto first = ask();
  auto second = ask();
  EXPECT_EQ(first->wait(), kRestartFailed);
  EXPECT_EQ(second->wait(), kRestartFailed);
  EXPECT_EQ(ask()->wait(), kRestartFailed);

  EXPECT_FALSE(app.exit_code()) << "the restart ended the event loop";
  EXPECT_TRUE(main->is_visible().ok());
  updates.finish();
  // The thread that waited for the quiet moment has let go of the app.
  EXPECT_TRUE(stop_named_threads(10s));
}

constexpr fs::perms kRunnable = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;

INSTANTIATE_TEST_SUITE_P(
    Executables, RestartThatFails,
    ::testing::Values(
        // The kernel does not know the format (a build of another platform, say).
        UnrunnableCase{"UnknownFormat", "MZ\x90 no program of this machine\n", kRunnable},
        // A script whose interpreter is missing: the exec fails only when it is tried.
        UnrunnableCase{"MissingInterpreter", "#!/nonexistent/pomizell-shell\n", kRunnable},
        UnrunnableCase{"NotExecutable", "#!/bin/sh\n",
                       fs::perms::owner_read | fs::perms::owner_write}),
    [](const ::testing::TestParamInfo<UnrunnableCase>& param) { return param.param.name; });

// A program whose layout file is written to a slow disk, with a runnable file in its place whose
// start the test stands in for: the stand-in reads the layout file as the restarted program would
// and fails, so that the test goes on.
class RestartWithLayoutSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    app.state().manage(std::make_shared<layout::WindowLayoutDebouncer>(), "WindowLayoutDebouncer");
    app.state().manage(std::make_shared<layout::WindowLayoutIo>([](int fd) {
                         std::this_thread::sleep_for(300ms);
                         return sync_file(fd);
                       }),
                       "WindowLayoutIo");
    fs::create_directories(executable.parent_path());
    std::ofstream(executable) << "#!/bin/sh\n";
    fs::permissions(executable, kRunnable);
    updates.add_page_calls(app, context, calls);
    shell::WindowOptions options;
    options.label = "main";
    main = app.add_window(options);
    options.label = kNote;
    note = app.add_window(options);
    ASSERT_TRUE(layout::save_window_layout(app, kNote, 10, 20, 300, 280, true, false));
  }

  void TearDown() override {
    updates.finish();
    EXPECT_TRUE(stop_named_threads(10s));
  }

  std::shared_ptr<AwaitedResponder> restart_call() {
    auto responder = std::make_shared<AwaitedResponder>();
    calls.handle({main, true, kKey},
                 std::string(kKey) + R"({"command":"shell:process/restart","args":{}})", responder);
    return responder;
  }

  static constexpr const char* kNote = "sticky-note-1";

  shell::FakeApp app;
  config::AppContext context = test_context();
  shell::PageCalls calls{app, context, true};
  const fs::path executable = app.temp_root() / "bin" / "pomizell";
  std::mutex mutex;
  std::vector<std::optional<bool>> note_open_at_start;  // one for each start of the new image
  UpdateFacilities updates{
      Result<fs::path>(executable), [this](const fs::path&) -> Status {
        const layout::WindowLayoutStore store = layout::load_layout_store(app);
        const auto entry = store.windows.find(kNote);
        std::lock_guard lock(mutex);
        note_open_at_start.push_back(
            entry == store.windows.end() ? std::nullopt : std::optional<bool>(entry->second.open));
        return fail(kRestartFailed);
      }};
  shell::FakeWindowPtr main;
  shell::FakeWindowPtr note;
};

TEST_F(RestartWithLayoutSaves, ANoteClosedAtTheSameTimeStaysClosed) {
  std::shared_ptr<AwaitedResponder> restart;
  app.run_on_ui([&] {
    ASSERT_TRUE(commands::close_current_window(app, *note));
    restart = restart_call();
  });
  EXPECT_EQ(restart->wait(), kRestartFailed);
  std::lock_guard lock(mutex);
  ASSERT_EQ(note_open_at_start.size(), 1u);
  EXPECT_EQ(note_open_at_start.front(), std::optional<bool>(false));
}

TEST_F(RestartWithLayoutSaves, AQuitInTheSameTurnWins) {
  app.run_on_ui([&] {
    (void)restart_call();
    app.exit(0);
  });
  // The thread that waited for the quiet moment has handed the restart to the UI thread, and the
  // UI thread has taken it.
  ASSERT_TRUE(stop_named_threads(10s));
  app.run_on_ui([] {});
  std::lock_guard lock(mutex);
  EXPECT_TRUE(note_open_at_start.empty()) << "the restart ran after the quit";
}

}  // namespace
}  // namespace pomizell::app
