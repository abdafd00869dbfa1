// The app's own pages load one at a time. When two views of one web context load pages of a
// registered URI scheme at the same time, WebKit can hand one page's answers to the other: that
// page then waits for its resources for ever and never reaches its load event (seen when the
// sticky notes of the last run reopen while the main window's page loads). UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <string>
#include <utility>

namespace pomizell::shell::gtk {

class LocalPageLoads {
 public:
  // Loads `uri` into `view` now when no page of the app is loading, otherwise after those before.
  void load(WebKitWebView* view, std::string uri);
  // The view's load has finished (or failed), or the view is going: the next page may load.
  void finished(WebKitWebView* view);

 private:
  void start_next();

  WebKitWebView* loading_ = nullptr;
  std::deque<std::pair<WebKitWebView*, std::string>> waiting_;
};

}  // namespace pomizell::shell::gtk
