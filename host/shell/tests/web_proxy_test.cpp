// The desktop's proxy setting, from the GNOME settings or the environment, as WebKit is given it.
#include "shell/web_proxy.h"

#include <gtest/gtest.h>

#include <map>

namespace pomizell::shell {
namespace {

using Proxies = std::vector<std::pair<std::string, std::string>>;

WebProxySettings custom(std::string default_proxy, Proxies schemes,
                        std::vector<std::string> ignore_hosts = {}) {
  return {WebProxyMode::kCustom, std::move(default_proxy), std::move(schemes),
          std::move(ignore_hosts)};
}
const WebProxySettings kNoProxy{};
const WebProxySettings kSystemLookup{WebProxyMode::kSystem, {}, {}, {}};

DesktopProxySettings manual(ProxyServer http, ProxyServer https = {}, ProxyServer socks = {},
                            std::vector<std::string> ignore_hosts = {}) {
  DesktopProxySettings desktop;
  desktop.mode = "manual";
  desktop.http = std::move(http);
  desktop.https = std::move(https);
  desktop.socks = std::move(socks);
  desktop.ignore_hosts = std::move(ignore_hosts);
  return desktop;
}

DesktopProxySettings with_mode(DesktopProxySettings desktop, std::string mode) {
  desktop.mode = std::move(mode);
  return desktop;
}

DesktopProxySettings authenticated(DesktopProxySettings desktop, std::string user,
                                   std::string password, bool enabled = true) {
  desktop.http_authentication = enabled;
  desktop.http_user = std::move(user);
  desktop.http_password = std::move(password);
  return desktop;
}

TEST(WebProxy, FromTheDesktopSettings) {
  const ProxyServer office{"proxy.office.example", 3128};
  struct Row {
    const char* name;
    DesktopProxySettings desktop;
    WebProxySettings expected;
  };
  const Row rows[] = {
      {"mode none", with_mode(manual(office), "none"), kNoProxy},
      {"no mode read", with_mode(manual(office), ""), kNoProxy},
      {"an unknown mode", with_mode(manual(office), "sometimes"), kNoProxy},
      {"automatic: the system's lookup", with_mode(manual(office), "auto"), kSystemLookup},
      {"manual, http only", manual(office),
       custom("", {{"http", "http://proxy.office.example:3128"}})},
      {"manual, each server its own, with the hosts to reach directly",
       manual(office, {"10.0.0.2", 8443}, {"socks.example", 1080},
              {"localhost", " *.intra.example ", "", "127.0.0.0/8", "::1"}),
       custom("socks://socks.example:1080",
              {{"http", "http://proxy.office.example:3128"}, {"https", "http://10.0.0.2:8443"}},
              {"localhost", "*.intra.example", "127.0.0.0/8", "::1"})},
      {"manual, SOCKS only", manual({}, {}, {"socks.example", 1080}),
       custom("socks://socks.example:1080", {})},
      {"an IPv6 host is bracketed once", manual({"fd00::3", 3128}, {"[fd00::4]", 3129}),
       custom("", {{"http", "http://[fd00::3]:3128"}, {"https", "http://[fd00::4]:3129"}})},
      {"manual without any server", manual({}), kNoProxy},
      {"a port of 0 names no server", manual({"proxy.example", 0}), kNoProxy},
      {"a port past 65535 names no server", manual({"proxy.example", 65536}), kNoProxy},
      {"a host carrying a path or user information is refused",
       manual({"evil.example/x", 80}, {"user@evil.example", 443}, {"a b", 1080}), kNoProxy},
      {"an ignore entry with a blank inside is dropped", manual(office, {}, {}, {"a b", "ok"}),
       custom("", {{"http", "http://proxy.office.example:3128"}}, {"ok"})},
      {"authentication: user and password escaped into the http proxy only",
       authenticated(manual(office, {"secure.example", 443}), "김 user", "p@ss:w/rd"),
       custom("", {{"http", "http://%EA%B9%80%20user:p%40ss%3Aw%2Frd@proxy.office.example:3128"},
                   {"https", "http://secure.example:443"}})},
      {"authentication switched off", authenticated(manual(office), "user", "secret", false),
       custom("", {{"http", "http://proxy.office.example:3128"}})},
      {"authentication without a user", authenticated(manual(office), "", "secret"),
       custom("", {{"http", "http://proxy.office.example:3128"}})},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(web_proxy_from_desktop(row.desktop), row.expected) << row.name;
  }
}

TEST(WebProxy, FromTheEnvironment) {
  using Variables = std::map<std::string, std::string>;
  struct Row {
    const char* name;
    Variables variables;
    WebProxySettings expected;
  };
  const Row rows[] = {
      {"nothing set", {}, kNoProxy},
      {"only blanks", {{"http_proxy", "  "}, {"https_proxy", ""}}, kNoProxy},
      {"http_proxy serves every scheme",
       {{"http_proxy", "http://proxy.example:3128/"}},
       custom("http://proxy.example:3128/", {})},
      {"https_proxy for https",
       {{"https_proxy", "http://secure.example:8443"}},
       custom("", {{"https", "http://secure.example:8443"}})},
      {"lower case before upper case",
       {{"http_proxy", "http://lower.example:1"},
        {"HTTP_PROXY", "http://upper.example:2"},
        {"HTTPS_PROXY", "http://upper-secure.example:3"}},
       custom("http://lower.example:1", {{"https", "http://upper-secure.example:3"}})},
      {"without a scheme: an HTTP proxy",
       {{"http_proxy", "proxy.example:3128"}},
       custom("http://proxy.example:3128", {})},
      {"a SOCKS scheme in any case",
       {{"http_proxy", "SOCKS5://socks.example:1080"}},
       custom("socks5://socks.example:1080", {})},
      {"a scheme no proxy speaks is refused",
       {{"http_proxy", "file:///etc/passwd"}, {"https_proxy", "javascript://x"}},
       kNoProxy},
      {"a value with a blank inside is refused",
       {{"http_proxy", "http://a.example:1 http://b.example:2"}},
       kNoProxy},
      {"a scheme with nothing after it is refused", {{"http_proxy", "http://"}}, kNoProxy},
      {"no_proxy entries, trimmed, empty ones dropped",
       {{"http_proxy", "http://proxy.example:3128"},
        {"no_proxy", "localhost, .intra.example,,127.0.0.1 "}},
       custom("http://proxy.example:3128", {}, {"localhost", ".intra.example", "127.0.0.1"})},
      {"NO_PROXY when no_proxy is unset",
       {{"http_proxy", "http://proxy.example:3128"}, {"NO_PROXY", "intra.example"}},
       custom("http://proxy.example:3128", {}, {"intra.example"})},
      {"no_proxy * reaches every host directly",
       {{"http_proxy", "http://proxy.example:3128"}, {"no_proxy", "localhost,*"}},
       kNoProxy},
      {"no_proxy alone changes nothing", {{"no_proxy", "localhost"}}, kNoProxy},
  };
  for (const Row& row : rows) {
    const WebProxySettings got = web_proxy_from_environment([&](const char* name) -> const char* {
      auto it = row.variables.find(name);
      return it == row.variables.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(got, row.expected) << row.name;
  }
}

TEST(WebProxy, TheGnomeSettingsServeGnomeDesktopsOnly) {
  struct Row {
    const char* current_desktop;
    bool gnome_settings;
  };
  const Row rows[] = {
      {"GNOME", true},
      {"ubuntu:GNOME", true},
      {"GNOME-Flashback:GNOME", true},
      {"GNOME-Classic", true},
      {"XFCE", false},
      {"KDE", false},
      {"", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(desktop_keeps_gnome_proxy_settings(row.current_desktop), row.gnome_settings)
        << row.current_desktop;
  }
}

}  // namespace
}  // namespace pomizell::shell
