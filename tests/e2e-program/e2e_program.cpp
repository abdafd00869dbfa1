// The program with the test control channel: the socket path comes from the environment of the
// test session, which the product itself never reads. So that the update tests can sign builds
// with a key made at test time, the test build also takes the update key from there, and the
// "next" test build reports a newer version. For load benchmarks the page's pollers can run
// faster: POMIZELL_TEST_POLL_PACE (a number in (0, 1]) scales their intervals. With
// POMIZELL_TEST_LOADS_FD (an open descriptor, a pipe of the benchmarks) each finished page load
// writes one line there, "loaded LABEL MARKS" with the start-up trace so far as JSON, as the bare
// WebKitGTK window of bench/startup does on its standard output.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/run.h"
#include "common/startup_trace.h"
#include "shell/gtk/gtk_backend.h"

namespace {

void apply_test_overrides(pomizell::config::AppContext& context) {
  if (const char* key = std::getenv("POMIZELL_TEST_UPDATE_PUBKEY")) {
    context.config.updater["pubkey"] = key;
  }
  if (const char* pace = std::getenv("POMIZELL_TEST_POLL_PACE")) {
    // The page reads the pace and checks it; a number that does not parse leaves it unset.
    const nlohmann::json value = nlohmann::json::parse(pace, nullptr, false);
    if (value.is_number()) {
      context.config.main_window.main_frame_scripts.push_back(
          "window.__POMIZELL_POLL_PACE__ = " + value.dump() + ";");
    }
  }
#ifdef POMIZELL_E2E_VERSION
  context.config.identity.version = POMIZELL_E2E_VERSION;
  context.package.version = *pomizell::config::parse_semantic_version(POMIZELL_E2E_VERSION);
#endif
}

constexpr std::string_view kLoadFinished = "load finished ";

void report_loads_to(int fd) {
  pomizell::startup_trace::set_listener([fd](const pomizell::startup_trace::Mark& mark) {
    if (!mark.what.starts_with(kLoadFinished)) return;
    nlohmann::json marks = nlohmann::json::array();
    for (const auto& each : pomizell::startup_trace::marks()) {
      marks.push_back({{"what", each.what}, {"at", each.at_ms}});
    }
    const std::string line = "loaded " + mark.what.substr(kLoadFinished.size()) + " " +
                             marks.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                             "\n";
    // Loads finish on the UI thread alone, so no two lines mix; a reader that went away is no
    // concern of the program's.
    if (write(fd, line.data(), line.size()) < 0) return;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* fd = std::getenv("POMIZELL_TEST_LOADS_FD"); fd && std::atoi(fd) > 2) {
    report_loads_to(std::atoi(fd));
  }
  pomizell::startup_trace::enable();
  pomizell::startup_trace::mark("main");
  pomizell::app::RunDependencies dependencies = pomizell::app::program_dependencies();
  dependencies.arguments = pomizell::app::arguments_of(argc, argv);
  dependencies.make_builder = []() -> std::unique_ptr<pomizell::shell::AppBuilder> {
    if (const char* socket = std::getenv("POMIZELL_TEST_CONTROL")) {
      return pomizell::shell::gtk::make_gtk_app_builder_with_test_control(socket);
    }
    return pomizell::shell::gtk::make_gtk_app_builder();
  };
  dependencies.build_context = [build = dependencies.build_context](auto table) {
    auto context = build(std::move(table));
    if (context) apply_test_overrides(*context);
    return context;
  };
  return pomizell::app::run_with(std::move(dependencies));
}
