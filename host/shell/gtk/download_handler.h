// Downloads in the program's web context (UI thread). A download that a page of one of the
// program's own windows starts from the local origin (the backup export) asks the user where to
// save it, in a native save dialog; any other download is cancelled before it writes anything.
#pragma once

#include <webkit2/webkit2.h>

namespace pomizell::shell::gtk {

class GtkShellApp;

// Watches every download of `context` for the rest of the run; `app` outlives the context.
void handle_downloads(GtkShellApp& app, WebKitWebContext* context);

}  // namespace pomizell::shell::gtk
