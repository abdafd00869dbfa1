// The app's own pages load one at a time. When two views of one web context load pages of a
// registered URI scheme at the same time, WebKit can hand one page's answers to the other: that
// page then waits for its resources for ever and never reaches its load event (seen when the
// sticky notes of the last run reopen while the main window's page loads). A load that has failed
// or not finished within its limit (page_load_limit.h) no longer holds the others: it is stopped,
// the next page starts, and the stuck view loads its page once more after those waiting; when that
// fails as well, the view's page is given up until its window asks for it again. A load that a
// later navigation of its view cancels only makes way for the next page. UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <optional>
#include <set>
#include <string>

#include "shell/gtk/page_load_limit.h"

namespace pomizell::shell::gtk {

class LocalPageQueue {
 public:
  // Loads `uri` into `view` now when no page of the app is loading, otherwise after those before.
  void load(WebKitWebView* view, std::string uri);
  // The view's main frame started a load.
  void started(WebKitWebView* view);
  enum class End {
    kShown,
    kFailed,
    // Cancelled by a later navigation of the same view (the page's own reload, say): that one
    // goes on by itself, and stopping it or loading the page once more would undo it.
    kReplaced,
  };
  // The view's main frame finished a load, `error` the loader's reason where it did not show.
  // Only the end of a load this queue started and the view reported started counts; the next
  // page may load then.
  void finished(WebKitWebView* view, End end, const std::string& error = {});
  // The view is going, or loads its page anew: nothing of it stays here.
  void forget(WebKitWebView* view);
  // The view's page failed twice and is not loaded again until the view asks for it anew.
  bool given_up(WebKitWebView* view) const { return given_up_.count(view) != 0; }

 private:
  struct Load {
    WebKitWebView* view = nullptr;
    std::string uri;
    bool again = false;  // the second attempt
    bool started = false;
  };

  void start_next();
  // The current load failed or ran out of time: once more later, or given up.
  void give_up_current(const std::string& why);

  std::optional<Load> loading_;
  std::deque<Load> waiting_;
  std::set<WebKitWebView*> given_up_;
  PageLoadLimit limit_;
};

}  // namespace pomizell::shell::gtk
