// The GTK/WebKitGTK backend as the start-up wiring sees it, without a GTK or WebKit header.
#pragma once

#include <memory>
#include <string>

#include "shell/app_builder.h"
#include "shell/single_instance.h"

namespace pomizell::shell::gtk {

std::unique_ptr<AppBuilder> make_gtk_app_builder();

// Claims the user session for this program: a lock in the runtime folder, always, and the
// application identifier as a name on the session bus where there is one. When another instance
// holds it, that one is asked to show its widget; one that is quitting is waited for (at most
// 10 s), then the session is claimed. Call on the main thread, before the shell is built: the
// claim runs on a thread of its own while this one opens the display, for the shell to use, and
// this one then waits for the claim's answer.
InstanceStart claim_instance(const std::string& application_identifier);

// Shows why start-up failed in a dialog and waits until the user closes it; nothing where no
// display can be opened. Main thread.
void show_fatal_error(const std::string& reason);

// The test build of the program: the same, plus the control channel of the end-to-end tests on
// `socket_path` from the moment the application has started (see test_control.h).
std::unique_ptr<AppBuilder> make_gtk_app_builder_with_test_control(std::string socket_path);

}  // namespace pomizell::shell::gtk
