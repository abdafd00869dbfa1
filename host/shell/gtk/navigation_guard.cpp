#include "shell/gtk/navigation_guard.h"

#include <cstdio>
#include <optional>
#include <string>

#include "common/startup_trace.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/navigation_rule.h"
#include "url/url.h"

namespace pomizell::shell::gtk {
namespace {

// A local window's page opens an address as its links do, under its permission sets and the
// opener's scope; the reply window's page holds no permissions, so what a person clicked there
// goes to the opener directly.
void open_in_browser(GtkShellWindow& window, const std::string& address) {
  GtkShellApp& app = window.app();
  const Status opened = window.shows_local_pages() ? app.page_calls().open_url_for_page(
                                                         window, window.has_local_page(), address)
                                                   : app.open_url(address);
  if (!opened) std::fprintf(stderr, "%s: %s\n", window.label().c_str(), opened.error().c_str());
}

const char* verdict_name(NavigationVerdict verdict) {
  switch (verdict) {
    case NavigationVerdict::kAllow:
      return "allowed";
    case NavigationVerdict::kOpenInBrowser:
      return "handed to the opener";
    case NavigationVerdict::kRefuse:
      return "refused";
  }
  return "?";
}

}  // namespace

bool guard_navigation(GtkShellWindow& window, WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* shown = window.destroyed() ? nullptr : webkit_web_view_get_uri(window.web_view());
  const NavigationRequest navigation{
      window.home_origin(), uri ? uri : "", window.shows_local_pages(),
      action && webkit_navigation_action_is_user_gesture(action) == TRUE, shown ? shown : ""};
  const NavigationVerdict verdict = decide_navigation(navigation);
  if (startup_trace::enabled()) {
    startup_trace::mark(std::string("navigation ") + verdict_name(verdict) + " " +
                        std::string(navigation.target));
  }
  if (verdict == NavigationVerdict::kAllow) return false;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  if (verdict == NavigationVerdict::kOpenInBrowser) {
    // The standard form of the address, as a link's own address would be.
    if (std::optional<url::Url> address = url::parse(navigation.target)) {
      open_in_browser(window, address->href());
    }
  }
  return true;
}

}  // namespace pomizell::shell::gtk
