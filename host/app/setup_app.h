// The setup hook: runs once on the UI thread when the application is ready.
#pragma once

#include "shell/shell.h"

namespace pomizell::app {

Status setup_app(shell::App& app);

}  // namespace pomizell::app
