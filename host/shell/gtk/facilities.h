// The shell facilities that need the desktop (start at login, the secret store, notifications),
// added to the page-call protocol.
#pragma once

#include "shell/page_calls.h"

namespace pomizell::shell::gtk {

class GtkShellApp;

// Adds the desktop facilities the host asked for to `calls`.
void add_desktop_facilities(GtkShellApp& app, PageCalls& calls);

}  // namespace pomizell::shell::gtk
