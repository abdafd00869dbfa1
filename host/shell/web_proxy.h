// The desktop's proxy setting turned into the proxy setting the host hands WebKit, so that WebKit's
// own processes never look it up themselves (that lookup reads the desktop's settings over a
// session-bus connection that ends them when the bus goes away). Pure; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pomizell::shell {

struct ProxyServer {
  std::string host;
  int port = 0;
};

// The GNOME desktop's proxy settings (org.gnome.system.proxy and its children), as read.
struct DesktopProxySettings {
  std::string mode;  // "none", "manual" or "auto"
  std::vector<std::string> ignore_hosts;
  bool use_same_proxy = true;  // the http proxy for every scheme without a proxy of its own
  ProxyServer http;
  bool http_authentication = false;
  std::string http_user;
  std::string http_password;
  ProxyServer https;
  ProxyServer ftp;
  ProxyServer socks;
};

enum class WebProxyMode {
  kSystem,  // the system's own lookup (an automatic configuration)
  kNone,    // straight to every server
  kCustom,  // the proxies below
};

struct WebProxySettings {
  WebProxyMode mode = WebProxyMode::kNone;
  // For every scheme without a proxy of its own; empty: none.
  std::string default_proxy;
  std::vector<std::pair<std::string, std::string>> scheme_proxies;
  std::vector<std::string> ignore_hosts;

  bool operator==(const WebProxySettings&) const = default;
};

// Whether the desktop keeps its proxy setting in the GNOME settings, as GLib's own lookup decides
// it: `current_desktop` (XDG_CURRENT_DESKTOP) names GNOME.
bool desktop_keeps_gnome_proxy_settings(std::string_view current_desktop);

// What GLib's GNOME resolver makes of the settings. Manual mode: http through the http server (with
// the user and password when authentication is on), https through its own server or else the http
// one, ftp through its own, every other scheme through the SOCKS server or else, with
// use_same_proxy, the http one. A server whose host is set but is not a host name or address (a
// port, a path, user information, a blank) is dropped as GLib drops a host it cannot read, and
// nothing takes its place. Automatic mode is left to the system's lookup, which alone evaluates a
// configuration script.
WebProxySettings web_proxy_from_desktop(const DesktopProxySettings& desktop);

// What GLib's environment resolver makes of http_proxy (every scheme), https_proxy, ftp_proxy and
// no_proxy (the hosts to reach directly, split at commas), each in lower case first, then upper
// case. A value without a scheme is an HTTP proxy; one that is not then the address of a proxy
// ("scheme://[user@]host[:port][/]" with a scheme GLib's proxies speak) is treated as unset.
WebProxySettings web_proxy_from_environment(
    const std::function<const char*(const char*)>& variable);

}  // namespace pomizell::shell
