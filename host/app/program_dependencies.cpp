/*
 * Fills in the parts that run_with starts the real program from: the GTK shell, the embedded
 * assets and the HTTP client. The parts set here are callables, so nothing is claimed or opened
 * until run_with reaches that step.
 */
#include "app/run.h"
#include "assets/embedded_assets.h"
#include "build_settings.h"
#include "icon/default_icon.h"
#include "relay/http_state.h"
#include "shell/gtk/gtk_backend.h"

namespace pomizell::app {

RunDependencies program_dependencies() {
  RunDependencies dependencies;
  dependencies.claim_instance = [] {
    return shell::gtk::claim_instance(std::string(build_settings::kApplicationIdentifier));
  };
  dependencies.make_http_state = []() -> Result<std::shared_ptr<relay::HttpState>> {
    auto state = relay::HttpState::create();
    if (!state) return state.failure();
    // Shared, since run_with hands one reference to the builder and keeps another to stop the
    // relay after the loop.
    return std::make_shared<relay::HttpState>(std::move(*state));
  };
  dependencies.make_builder = [] { return shell::gtk::make_gtk_app_builder(); };
  dependencies.asset_table = [] { return assets::embedded_asset_table(); };
  dependencies.build_context = [](assets::AssetTable table) {
    auto icon = icon::default_window_icon();
    return config::build_app_context(std::move(table), {icon.rgba, icon.width, icon.height});
  };
  dependencies.show_fatal = shell::gtk::show_fatal_error;
  return dependencies;
}

int run(int argc, char** argv) {
  RunDependencies dependencies = program_dependencies();
  // These are views into argv, not copies.
  dependencies.arguments = arguments_of(argc, argv);
  return run_with(std::move(dependencies));
}

}  // namespace pomizell::app
