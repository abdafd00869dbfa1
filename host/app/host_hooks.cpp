/*
 * Passes the shell's three hooks on to the functions that do the work; command dispatch also gets
 * the task pools, which live as long as this object.
 */
#include "app/host_hooks.h"

#include "app/setup_app.h"
#include "layout/window_layout_events.h"

namespace pomizell::app {

bool HostHooks::invoke_dispatch(shell::App& app, shell::Invocation& call) {
  return commands::invoke_dispatch(app, pools_, call);
}

Status HostHooks::setup_app(shell::App& app) { return app::setup_app(app); }

void HostHooks::handle_window_event(shell::App& app, shell::Window& window,
                                    shell::WindowEvent& event) {
  layout::handle_window_event(app, window, event);
}

}  // namespace pomizell::app
