// The GTK/WebKitGTK backend as the start-up wiring sees it, without a GTK or WebKit header.
#pragma once

#include <memory>
#include <string>

#include "shell/app_builder.h"
#include "shell/single_instance.h"

namespace pomizell::shell::gtk {

std::unique_ptr<AppBuilder> make_gtk_app_builder();

// Claims the user session for this program: the application identifier as a name on the session
// bus, or, without a session bus, a lock in the runtime folder. When another instance holds it,
// that one is asked to show its widget. Main thread, before the shell is built; the display is
// opened meanwhile, for the shell to use.
InstanceStart claim_instance(const std::string& application_identifier);

// Shows why start-up failed in a dialog and waits until the user closes it; nothing where no
// display can be opened. Main thread.
void show_fatal_error(const std::string& reason);

// The test build of the program: the same, plus the control channel of the end-to-end tests on
// `socket_path` from the moment the application has started (see test_control.h).
std::unique_ptr<AppBuilder> make_gtk_app_builder_with_test_control(std::string socket_path);

}  // namespace pomizell::shell::gtk
