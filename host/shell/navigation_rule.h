// Where the main frame of a window may go. Each window belongs to one origin: the local windows
// (the main window, the sticky notes) to the shell's local origin, the reply window to the server
// origin of its page. Pure functions of their arguments; any thread.
#pragma once

#include <string_view>

namespace pomizell::shell {

enum class NavigationVerdict {
  kAllow,          // the window loads it
  kOpenInBrowser,  // the window stays where it is; the URL opener may open the address instead
  kRefuse,         // nothing happens
};

struct NavigationRequest {
  // The origin the window belongs to, as scheme "://" host [":" port].
  std::string_view home;
  // The address the window's page would load.
  std::string_view target;
  // The window shows the shell's own pages (and not a page of the web).
  bool local_window = false;
  // A person asked for it (a click, a key), rather than the page's script or a redirect.
  bool user_gesture = false;
  // The address the window shows now (empty when none): a web page's links within the origin it
  // was taken to stay in the window.
  std::string_view current = {};
};

// Within the window's own origin: allowed. A local window hands an http or https address elsewhere
// to the URL opener (its permission set and scope decide, as for a link that opens a new window).
// A web page's window follows its page, its redirects and its frames to any https address without
// user name or password, in place (it holds no bridge, and only its own origin gets its secrets);
// a person's click on a link to another origin than the one shown goes to the URL opener instead.
// Anything else (plain http, other schemes, addresses with credentials) is refused.
NavigationVerdict decide_navigation(const NavigationRequest& request);

// The address names exactly the origin: same scheme, host and port (a "blob:" address by the
// address inside it), and no user name or password. Unlike the web's origin this holds for
// schemes of no standard origin too, such as the shell's own.
bool is_within_origin(std::string_view address, std::string_view origin);

// The address is https, with a host and without user name or password: one a web page's window
// may load and the URL opener may be handed from it.
bool is_plain_https_address(std::string_view address);

}  // namespace pomizell::shell
