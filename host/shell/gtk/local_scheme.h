// Serving the app's local origin to the web views from the embedded asset table. UI thread: the
// request arrives and is answered there; the decoding runs on GLib's task threads meanwhile.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "assets/asset_table.h"

namespace pomizell::shell::gtk {

// What every request is served from: the table (its bytes live in the program's image) and the
// configured policy of the pages. Copied into each request's work, so that a request still being
// decoded when the application ends touches nothing of it.
struct LocalSite {
  assets::AssetTable assets;
  std::string policy;
  // The view belongs to a window of the shell's own pages; asked on the UI thread only.
  std::function<bool(WebKitWebView*)> is_local_view;
  // Test builds only: true when it keeps the admitted request, which then stays unanswered.
  std::function<bool(WebKitURISchemeRequest*)> hold;
};

// Starts answering one request of the local scheme; `site` is a `const LocalSite*`. Only the local
// origin's own host is answered, and only to the web views of the shell's own windows: a web page
// elsewhere gets nothing of it, not even in a frame.
void serve_local_request(WebKitURISchemeRequest* request, gpointer site);

}  // namespace pomizell::shell::gtk
