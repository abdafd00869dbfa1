// The GTK/WebKitGTK backend as the start-up wiring sees it, without a GTK or WebKit header.
#pragma once

#include <memory>
#include <string>

#include "shell/app_builder.h"

namespace pomizell::shell::gtk {

std::unique_ptr<AppBuilder> make_gtk_app_builder();

// The test build of the program: the same, plus the control channel of the end-to-end tests on
// `socket_path` from the moment the application has started (see test_control.h).
std::unique_ptr<AppBuilder> make_gtk_app_builder_with_test_control(std::string socket_path);

}  // namespace pomizell::shell::gtk
