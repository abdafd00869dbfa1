// The program with the test control channel: the socket path comes from the environment of the
// test session, which the product itself never reads.
#include <cstdlib>
#include <string>

#include "app/run.h"
#include "common/startup_trace.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/test_control.h"

int main() {
  pomizell::startup_trace::enable();
  pomizell::startup_trace::mark("main");
  pomizell::app::RunDependencies dependencies = pomizell::app::program_dependencies();
  dependencies.make_builder = [] {
    auto app = std::make_unique<pomizell::shell::gtk::GtkShellApp>();
    if (const char* socket = std::getenv("POMIZELL_TEST_CONTROL")) {
      auto* shell = app.get();
      shell->on_started([shell, path = std::string(socket)] {
        pomizell::shell::gtk::start_test_control(*shell, path);
      });
    }
    return app;
  };
  return pomizell::app::run_with(std::move(dependencies));
}
