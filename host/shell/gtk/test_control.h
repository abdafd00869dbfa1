// A control channel for end-to-end tests, compiled only into the test build of the program: a
// Unix socket that evaluates script in a window's page and answers with the JSON result, lists
// the windows, tells what became of each download, and holds a window's page loads or the quit.
#pragma once

#include <string>

namespace pomizell::shell::gtk {

class GtkShellApp;

// Listens on `socket_path` from the UI thread's main loop for the rest of the run.
bool start_test_control(GtkShellApp& app, const std::string& socket_path);

}  // namespace pomizell::shell::gtk
