/*
 * Loads pages first come, first served: load appends, start_next moves the oldest entry into
 * loading_, and finished frees that slot or, for another view, drops its waiting entries.
 */
#include "shell/gtk/local_page_loads.h"

#include <algorithm>

namespace pomizell::shell::gtk {

void LocalPageLoads::load(WebKitWebView* view, std::string uri) {
  waiting_.emplace_back(view, std::move(uri));
  if (!loading_) start_next();
}

void LocalPageLoads::finished(WebKitWebView* view) {
  if (view == loading_) {
    loading_ = nullptr;
    start_next();
    return;
  }
  std::erase_if(waiting_, [view](const auto& entry) { return entry.first == view; });
}

void LocalPageLoads::start_next() {
  if (waiting_.empty()) return;
  // Moved out first, because the pop destroys the front entry.
  auto [view, uri] = std::move(waiting_.front());
  waiting_.pop_front();
  loading_ = view;
  webkit_web_view_load_uri(view, uri.c_str());
}

}  // namespace pomizell::shell::gtk
