// The three hooks the host registers with the shell, and what they share.
#pragma once

#include "commands/invoke_dispatch.h"
#include "shell/shell.h"

namespace pomizell::app {

class HostHooks {
 public:
  bool invoke_dispatch(shell::App& app, shell::Invocation& call);
  Status setup_app(shell::App& app);
  void handle_window_event(shell::App& app, shell::Window& window, shell::WindowEvent& event);

 private:
  commands::TaskPools pools_;
};

}  // namespace pomizell::app
