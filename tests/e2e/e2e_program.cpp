// The program with the test control channel: the socket path comes from the environment of the
// test session, which the product itself never reads.
#include <cstdlib>
#include <string>

#include "app/run.h"
#include "common/startup_trace.h"
#include "shell/gtk/gtk_backend.h"

int main() {
  pomizell::startup_trace::enable();
  pomizell::startup_trace::mark("main");
  pomizell::app::RunDependencies dependencies = pomizell::app::program_dependencies();
  dependencies.make_builder = []() -> std::unique_ptr<pomizell::shell::AppBuilder> {
    if (const char* socket = std::getenv("POMIZELL_TEST_CONTROL")) {
      return pomizell::shell::gtk::make_gtk_app_builder_with_test_control(socket);
    }
    return pomizell::shell::gtk::make_gtk_app_builder();
  };
  return pomizell::app::run_with(std::move(dependencies));
}
