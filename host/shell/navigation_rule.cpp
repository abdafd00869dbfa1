/*
 * Decides in steps: the window's own origin first, then the branch for local windows, then the
 * rules for web pages. A target that cannot be parsed lies within no origin and ends up refused.
 */
#include "shell/navigation_rule.h"

#include <optional>

#include "url/url.h"

namespace pomizell::shell {
namespace {

bool same_origin(const url::Url& a, const url::Url& b) {
  return a.scheme() == b.scheme() && a.hostname() == b.hostname() && a.port() == b.port();
}

bool is_web_address(const url::Url& address) {
  return (address.scheme() == "http" || address.scheme() == "https") && address.hostname() &&
         !address.hostname()->empty();
}

}  // namespace

bool is_within_origin(std::string_view address, std::string_view origin) {
  std::optional<url::Url> home = url::parse(origin);
  std::optional<url::Url> target = url::parse(address);
  // A home without a hostname matches nothing; otherwise two hostless addresses of one scheme
  // would compare as equal.
  if (!home || !target || !home->hostname()) return false;
  // A blob address carries the inner address in its path. One layer is unwrapped, and an inner
  // part that does not parse gives false.
  if (target->scheme() == "blob") target = url::parse(target->pathname());
  return target && target->username().empty() && target->password().empty() &&
         same_origin(*target, *home);
}

bool is_plain_https_address(std::string_view address) {
  std::optional<url::Url> target = url::parse(address);
  return target && target->scheme() == "https" && is_web_address(*target) &&
         target->username().empty() && target->password().empty();
}

NavigationVerdict decide_navigation(const NavigationRequest& request) {
  if (is_within_origin(request.target, request.home)) return NavigationVerdict::kAllow;
  if (request.local_window) {
    std::optional<url::Url> target = url::parse(request.target);
    return target && is_web_address(*target) ? NavigationVerdict::kOpenInBrowser
                                             : NavigationVerdict::kRefuse;
  }
  if (!is_plain_https_address(request.target)) return NavigationVerdict::kRefuse;
  if (!request.user_gesture) return NavigationVerdict::kAllow;
  // The origin shown counts here, not only home: in a window of A now showing B, a click to B
  // stays, while a click to C goes to the browser.
  std::optional<url::Url> shown = url::parse(request.current);
  if (shown && is_plain_https_address(request.current) &&
      is_within_origin(request.target, shown->origin())) {
    return NavigationVerdict::kAllow;
  }
  return NavigationVerdict::kOpenInBrowser;
}

}  // namespace pomizell::shell
