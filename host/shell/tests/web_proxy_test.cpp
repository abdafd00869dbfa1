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

DesktopProxySettings same_proxy(DesktopProxySettings desktop, bool same) {
  desktop.use_same_proxy = same;
  return desktop;
}

DesktopProxySettings with_ftp(DesktopProxySettings desktop, ProxyServer ftp) {
  desktop.ftp = std::move(ftp);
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
  const std::string http = "http://proxy.office.example:3128";
  const Row rows[] = {
      {"mode none", with_mode(manual(office), "none"), kNoProxy},
      {"no mode read", with_mode(manual(office), ""), kNoProxy},
      {"an unknown mode", with_mode(manual(office), "sometimes"), kNoProxy},
      {"automatic: the system's lookup", with_mode(manual(office), "auto"), kSystemLookup},
      {"manual, http only: https through it too, and every other scheme", manual(office),
       custom(http, {{"http", http}, {"https", http}})},
      {"manual, http only, not for every scheme", same_proxy(manual(office), false),
       custom("", {{"http", http}, {"https", http}})},
      {"manual, each server its own, with the hosts to reach directly as they are",
       manual(office, {"10.0.0.2", 8443}, {"socks.example", 1080},
              {"localhost", " *.intra.example ", "", "127.0.0.0/8", "::1", "[::1]:443"}),
       custom("socks://socks.example:1080", {{"http", http}, {"https", "http://10.0.0.2:8443"}},
              {"localhost", " *.intra.example ", "", "127.0.0.0/8", "::1", "[::1]:443"})},
      {"manual, SOCKS only", manual({}, {}, {"socks.example", 1080}),
       custom("socks://socks.example:1080", {})},
      {"manual, ftp", with_ftp(manual({}), {"ftp.example", 21}),
       custom("", {{"ftp", "ftp://ftp.example:21"}})},
      {"a bracketed IPv6 host", manual({"[fd00::3]", 3128}, {"[fd00::4]", 3129}),
       custom("http://[fd00::3]:3128",
              {{"http", "http://[fd00::3]:3128"}, {"https", "http://[fd00::4]:3129"}})},
      {"a bare IPv6 host is refused, as GLib refuses it", manual({"fd00::3", 3128}), kNoProxy},
      {"manual without any server", manual({}), kNoProxy},
      {"a port of 0 is kept, as GLib keeps it", manual({}, {"secure.example", 0}),
       custom("", {{"https", "http://secure.example:0"}})},
      {"a port past 65535 names no server", manual({"proxy.example", 65536}), kNoProxy},
      {"a host carrying a port, a path, user information or a blank is refused",
       manual({"proxy.corp:3128", 3128}, {"user@evil.example", 443}, {"a b", 1080}), kNoProxy},
      {"a refused https host is not replaced by the http proxy",
       manual(office, {"evil.example/x", 443}), custom(http, {{"http", http}})},
      {"ignore entries GLib would not read are dropped",
       manual(office, {}, {}, {"[::1]", "a.example:x", "b.example:", "ok"}),
       custom(http, {{"http", http}, {"https", http}}, {"b.example:", "ok"})},
      {"authentication: user and password escaped as GLib escapes them, https included",
       authenticated(manual(office), "김 user", "p@ss:w/rd"),
       custom("http://김%20user:p%40ss%3Aw%2Frd@proxy.office.example:3128",
              {{"http", "http://김%20user:p%40ss%3Aw%2Frd@proxy.office.example:3128"},
               {"https", "http://김%20user:p%40ss%3Aw%2Frd@proxy.office.example:3128"}})},
      {"authentication beside an https server: the credentials stay with http",
       authenticated(manual(office, {"secure.example", 443}), "user", "secret"),
       custom("http://user:secret@proxy.office.example:3128",
              {{"http", "http://user:secret@proxy.office.example:3128"},
               {"https", "http://secure.example:443"}})},
      {"authentication switched off", authenticated(manual(office), "user", "secret", false),
       custom(http, {{"http", http}, {"https", http}})},
      {"authentication without a user", authenticated(manual(office), "", "secret"),
       custom("http://:secret@proxy.office.example:3128",
              {{"http", "http://:secret@proxy.office.example:3128"},
               {"https", "http://:secret@proxy.office.example:3128"}})},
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
      {"ftp_proxy for ftp",
       {{"FTP_PROXY", "http://ftp-proxy.example:21"}},
       custom("", {{"ftp", "http://ftp-proxy.example:21"}})},
      {"lower case before upper case",
       {{"http_proxy", "http://lower.example:1"},
        {"HTTP_PROXY", "http://upper.example:2"},
        {"HTTPS_PROXY", "http://upper-secure.example:3"}},
       custom("http://lower.example:1", {{"https", "http://upper-secure.example:3"}})},
      {"an empty or refused lower-case value leaves it to the upper-case one",
       {{"http_proxy", ""},
        {"HTTP_PROXY", "http://upper.example:2"},
        {"https_proxy", "http://a.example:1:2"},
        {"HTTPS_PROXY", "http://upper-secure.example:3"}},
       custom("http://upper.example:2", {{"https", "http://upper-secure.example:3"}})},
      {"user, password and a bracketed address, as written",
       {{"http_proxy", "http://user:p%40ss@[fd00::3]:3128"}},
       custom("http://user:p%40ss@[fd00::3]:3128", {})},
      {"a SOCKS scheme in any case, as written",
       {{"http_proxy", "SOCKS5://socks.example:1080"}},
       custom("SOCKS5://socks.example:1080", {})},
      {"without a scheme: an HTTP proxy",
       {{"http_proxy", "proxy.example:3128"}, {"https_proxy", "user@10.0.0.1:3128"}},
       custom("http://proxy.example:3128", {{"https", "http://user@10.0.0.1:3128"}})},
      {"without a scheme and no address: refused", {{"http_proxy", "proxy.example:1:2"}}, kNoProxy},
      {"a scheme no proxy speaks is refused",
       {{"http_proxy", "file:///etc/passwd"}, {"https_proxy", "javascript://x"}},
       kNoProxy},
      {"a value with a blank inside is refused",
       {{"http_proxy", "http://a.example:1 http://b.example:2"}},
       kNoProxy},
      {"a value with a blank around it is refused",
       {{"http_proxy", " http://a.example:1"}},
       kNoProxy},
      {"a path or a query is refused",
       {{"http_proxy", "http://a.example:1/path"}, {"https_proxy", "http://a.example:1?q"}},
       kNoProxy},
      {"an invalid escape is refused", {{"http_proxy", "http://us%zzer@a.example:1"}}, kNoProxy},
      {"a scheme with nothing after it is refused", {{"http_proxy", "http://"}}, kNoProxy},
      {"no_proxy entries as GLib splits them, those it would not read dropped",
       {{"http_proxy", "http://proxy.example:3128"},
        {"no_proxy", "localhost, .intra.example,,127.0.0.1 ,[::1],*,"}},
       custom("http://proxy.example:3128", {},
              {"localhost", " .intra.example", "", "127.0.0.1 ", "*", ""})},
      {"NO_PROXY when no_proxy is unset",
       {{"http_proxy", "http://proxy.example:3128"}, {"NO_PROXY", "intra.example"}},
       custom("http://proxy.example:3128", {}, {"intra.example"})},
      {"an empty no_proxy is set",
       {{"http_proxy", "http://proxy.example:3128"}, {"no_proxy", ""}, {"NO_PROXY", "a.example"}},
       custom("http://proxy.example:3128", {})},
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
