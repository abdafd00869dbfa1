// Keeps the main frame of each window on the origin it belongs to (shell/navigation_rule.h): an
// address elsewhere goes to the URL opener or nowhere. UI thread.
#pragma once

#include <webkit2/webkit2.h>

namespace pomizell::shell::gtk {

class GtkShellWindow;

// Decides one navigation of the window's view. True when it took the decision (the view stays
// where it is); false lets the view go on.
bool guard_navigation(GtkShellWindow& window, WebKitNavigationPolicyDecision* decision);

}  // namespace pomizell::shell::gtk
