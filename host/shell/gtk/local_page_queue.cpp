/*
 * Runs page loads one after another, with loading_ as the single slot and limit_ timing whatever
 * occupies it. A load leaves the slot through finished, forget or give_up_current, and each of
 * them clears loading_ and stops the limit before start_next fills the slot again.
 */
#include "shell/gtk/local_page_queue.h"

#include <algorithm>
#include <utility>

#include "common/startup_trace.h"

namespace pomizell::shell::gtk {
namespace {

void trace(const std::string& what, const std::string& uri) {
  if (startup_trace::enabled()) startup_trace::mark("local page " + what + " " + uri);
}

}  // namespace

void LocalPageQueue::load(WebKitWebView* view, std::string uri) {
  waiting_.push_back(Load{view, std::move(uri)});
  if (!loading_) start_next();
}

void LocalPageQueue::started(WebKitWebView* view) {
  if (loading_ && loading_->view == view) loading_->started = true;
}

void LocalPageQueue::finished(WebKitWebView* view, End end, const std::string& error) {
  // The end of a load stopped here, or of one the queue did not start, reports nothing.
  if (!loading_ || loading_->view != view || !loading_->started) return;
  if (end == End::kFailed)
    return give_up_current(error.empty() ? "failed" : "failed (" + error + ")");
  if (end == End::kReplaced) trace("replaced", loading_->uri);
  loading_.reset();
  limit_.stop();
  start_next();
}

void LocalPageQueue::forget(WebKitWebView* view) {
  given_up_.erase(view);
  // Removed before start_next runs below, which could otherwise pick the view that is going.
  std::erase_if(waiting_, [view](const Load& load) { return load.view == view; });
  if (!loading_ || loading_->view != view) return;
  loading_.reset();
  limit_.stop();
  start_next();
}

void LocalPageQueue::start_next() {
  if (waiting_.empty()) return;
  loading_ = std::move(waiting_.front());
  waiting_.pop_front();
  trace(loading_->again ? "load again" : "load", loading_->uri);
  limit_.start([this] { give_up_current("timed out"); });
  webkit_web_view_load_uri(loading_->view, loading_->uri.c_str());
}

// Needs a current load. With A loading and B waiting, A's first failure leaves B, then A with
// again set; a second failure of A puts it in given_up_, which only forget clears.
void LocalPageQueue::give_up_current(const std::string& why) {
  Load stuck = std::move(*loading_);
  loading_.reset();
  limit_.stop();
  trace(why, stuck.uri);
  // Stopped first, so that it holds nothing of the next load; its end reports nothing here.
  webkit_web_view_stop_loading(stuck.view);
  if (stuck.again) {
    given_up_.insert(stuck.view);
    trace("given up", stuck.uri);
  } else {
    // The new entry has started false, so finished ignores the view until its second attempt
    // reports a start.
    waiting_.push_back(Load{stuck.view, std::move(stuck.uri), true});
  }
  start_next();
}

}  // namespace pomizell::shell::gtk
