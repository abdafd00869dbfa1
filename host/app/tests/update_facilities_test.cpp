// The restart in place through the page call: an executable that cannot be run leaves the program
// running, and every call that asked answers why.
#include "app/update_facilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>

#include "common/named_thread.h"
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

}  // namespace
}  // namespace pomizell::app
