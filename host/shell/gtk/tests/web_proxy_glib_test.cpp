// The proxy WebKit is handed answers every URL as GLib's own resolver answers it for the same GNOME
// settings or environment. Each row is looked up twice: by GLib's GNOME or environment resolver in
// a child that has just those settings (GSettings in memory), and by the resolver WebKit builds
// from what the host hands it. Where the machine lacks GLib's resolver, that half is skipped with
// the reason; the other half still checks that GLib reads what WebKit is handed without a warning.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/web_proxy.h"

namespace pomizell::shell {
namespace {

using Lines = std::vector<std::string>;
using Variables = std::map<std::string, std::string>;

// The server's pages and sockets, the other schemes, and hosts that ignore lists name.
const Lines kUrls = {
    "http://game.example/",      "https://game.example/",       "ws://game.example/socket",
    "wss://game.example/socket", "ftp://game.example/",         "https://localhost/",
    "https://127.0.0.1:8443/",   "https://[::1]:443/",          "https://[::1]/",
    "https://a.intra.example/",  "https://intra.example:8443/", "http://10.1.2.3/",
    "https://b.example/",        "https://xn--vk1b.example/",
};

// A host field GLib itself cannot read into an address: the row that refuses a host GLib would take
// compares with GLib given this one instead.
constexpr const char* kHostGlibRefuses = "refused:host";

struct StrvDeleter {
  void operator()(char** strings) const { g_strfreev(strings); }
};
using Strv = std::unique_ptr<char*, StrvDeleter>;

struct GlibAnswer {
  std::optional<std::string> unavailable;  // why the machine cannot run GLib's resolver
  Lines proxies;                           // one line per URL of kUrls
};

const char* const kProxyVariables[] = {"http_proxy",
                                       "HTTP_PROXY",
                                       "https_proxy",
                                       "HTTPS_PROXY",
                                       "ftp_proxy",
                                       "FTP_PROXY",
                                       "no_proxy",
                                       "NO_PROXY",
                                       "all_proxy",
                                       "ALL_PROXY",
                                       "GIO_USE_PROXY_RESOLVER",
                                       "GSETTINGS_BACKEND",
                                       "XDG_CURRENT_DESKTOP"};

Lines split_lines(const char* text) {
  Lines lines;
  std::string line;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += *c;
    }
  }
  return lines;
}

// GLib's resolver `name` in a child: nothing of this process's proxy settings, no bus to reach, the
// GNOME settings in memory (written from `settings`, triples of schema, key and value) and the
// environment `variables`. What GLib prints there (the settings it cannot read, among them) is
// dropped with the child.
GlibAnswer glib_lookup(const char* name, const Lines& settings, const Variables& variables) {
  char** environment = g_get_environ();
  for (const char* variable : kProxyVariables)
    environment = g_environ_unsetenv(environment, variable);
  environment = g_environ_setenv(environment, "GSETTINGS_BACKEND", "memory", TRUE);
  environment = g_environ_setenv(environment, "DBUS_SESSION_BUS_ADDRESS", "disabled:", TRUE);
  if (std::string(name) == "gnome")
    environment = g_environ_setenv(environment, "XDG_CURRENT_DESKTOP", "GNOME", TRUE);
  environment = g_environ_setenv(environment, "GIO_USE_PROXY_RESOLVER", name, TRUE);
  for (const auto& [variable, value] : variables)
    environment = g_environ_setenv(environment, variable.c_str(), value.c_str(), TRUE);
  Strv envp(environment);

  std::vector<const char*> argv = {POMIZELL_GLIB_PROXY_LOOKUP, name};
  for (const std::string& word : settings) argv.push_back(word.c_str());
  argv.push_back("--");
  for (const std::string& url : kUrls) argv.push_back(url.c_str());
  argv.push_back(nullptr);

  char* out = nullptr;
  char* err = nullptr;
  int status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, const_cast<char**>(argv.data()), envp.get(),
                                G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status, &error);
  if (!ran) {
    GlibAnswer answer{std::string("the lookup program did not run: ") + error->message, {}};
    g_error_free(error);
    return answer;
  }
  GlibAnswer answer;
  Lines lines = split_lines(out);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    answer.unavailable = lines.empty() ? "unavailable" : lines.front();
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the lookup program failed (status " << status << ")";
    answer.proxies = std::move(lines);
  }
  g_free(out);
  g_free(err);
  return answer;
}

std::string quoted(const std::string& text) {
  std::unique_ptr<GVariant, decltype(&g_variant_unref)> value(
      g_variant_ref_sink(g_variant_new_string(text.c_str())), g_variant_unref);
  char* printed = g_variant_print(value.get(), FALSE);
  std::string result = printed;
  g_free(printed);
  return result;
}

std::string string_list(const std::vector<std::string>& texts) {
  std::string list = "[";
  for (const std::string& text : texts) list += (list.size() > 1 ? ", " : "") + quoted(text);
  return list + "]";
}

// The GNOME settings as `gsettings set` would write them.
Lines gsettings_of(const DesktopProxySettings& desktop) {
  const std::string proxy = "org.gnome.system.proxy";
  Lines words = {proxy, "mode",           quoted(desktop.mode),
                 proxy, "ignore-hosts",   string_list(desktop.ignore_hosts),
                 proxy, "use-same-proxy", desktop.use_same_proxy ? "true" : "false"};
  const auto server = [&](const char* child, const ProxyServer& value) {
    words.insert(words.end(), {proxy + "." + child, "host", quoted(value.host), proxy + "." + child,
                               "port", std::to_string(value.port)});
  };
  server("http", desktop.http);
  server("https", desktop.https);
  server("ftp", desktop.ftp);
  server("socks", desktop.socks);
  words.insert(words.end(), {proxy + ".http", "use-authentication",
                             desktop.http_authentication ? "true" : "false", proxy + ".http",
                             "authentication-user", quoted(desktop.http_user), proxy + ".http",
                             "authentication-password", quoted(desktop.http_password)});
  return words;
}

// Every message GLib logs in this process while a scope lasts.
class GlibMessages {
 public:
  GlibMessages() {
    for (const char* domain : {"GLib", "GLib-GIO"}) {
      handlers_.emplace_back(domain, g_log_set_handler(domain, kAllLevels, &record, &messages_));
    }
  }
  ~GlibMessages() {
    for (const auto& [domain, id] : handlers_) g_log_remove_handler(domain, id);
  }
  GlibMessages(const GlibMessages&) = delete;
  GlibMessages& operator=(const GlibMessages&) = delete;
  const Lines& messages() const { return messages_; }

 private:
  static constexpr auto kAllLevels =
      static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
  static void record(const char* /*domain*/, GLogLevelFlags /*level*/, const char* message,
                     gpointer messages) {
    static_cast<Lines*>(messages)->emplace_back(message);
  }

  Lines messages_;
  std::vector<std::pair<const char*, guint>> handlers_;
};

// What WebKit's network process answers for each URL of kUrls with the settings it was handed,
// its resolver built as WebKit builds it; nullopt for the system's own lookup, which is GLib's.
// Every proxy address must be one GLib can connect through: it prints any other on each connection.
std::optional<Lines> webkit_lookup(const WebProxySettings& proxy) {
  if (proxy.mode == WebProxyMode::kSystem) return std::nullopt;
  if (proxy.mode == WebProxyMode::kNone) return Lines(kUrls.size(), "direct://");
  GlibMessages glib;
  GProxyResolver* resolver = g_simple_proxy_resolver_new(nullptr, nullptr);
  auto* simple = G_SIMPLE_PROXY_RESOLVER(resolver);
  if (!proxy.default_proxy.empty())
    g_simple_proxy_resolver_set_default_proxy(simple, proxy.default_proxy.c_str());
  std::vector<const char*> ignore_hosts;
  for (const std::string& host : proxy.ignore_hosts) ignore_hosts.push_back(host.c_str());
  ignore_hosts.push_back(nullptr);
  g_simple_proxy_resolver_set_ignore_hosts(simple, const_cast<char**>(ignore_hosts.data()));
  for (const auto& [scheme, uri] : proxy.scheme_proxies)
    g_simple_proxy_resolver_set_uri_proxy(simple, scheme.c_str(), uri.c_str());
  Lines answers;
  for (const std::string& url : kUrls) {
    Strv proxies(g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, nullptr));
    std::string line;
    for (char** each = proxies.get(); each != nullptr && *each != nullptr; ++each) {
      line += (line.empty() ? "" : " ") + std::string(*each);
      if (std::string(*each) == "direct://") continue;
      // As GLib's proxy address enumerator reads the address before it connects.
      GSocketConnectable* address = g_network_address_parse_uri(*each, 0, nullptr);
      EXPECT_NE(address, nullptr) << "GLib cannot connect through " << *each;
      if (address != nullptr) g_object_unref(address);
    }
    answers.push_back(line);
  }
  g_object_unref(resolver);
  EXPECT_EQ(glib.messages(), Lines{}) << "GLib printed about what WebKit was handed";
  return answers;
}

void expect_same_answers(const Lines& webkit, const GlibAnswer& glib, const char* row) {
  ASSERT_EQ(glib.proxies.size(), kUrls.size()) << row;
  for (size_t i = 0; i < kUrls.size(); ++i)
    EXPECT_EQ(webkit[i], glib.proxies[i]) << row << ": " << kUrls[i];
}

DesktopProxySettings manual(ProxyServer http, ProxyServer https = {}, ProxyServer socks = {}) {
  DesktopProxySettings desktop;
  desktop.mode = "manual";
  desktop.http = std::move(http);
  desktop.https = std::move(https);
  desktop.socks = std::move(socks);
  return desktop;
}

template <typename Change>
DesktopProxySettings with(DesktopProxySettings desktop, Change change) {
  change(desktop);
  return desktop;
}

DesktopProxySettings authenticated(DesktopProxySettings desktop, std::string user,
                                   std::string password) {
  desktop.http_authentication = true;
  desktop.http_user = std::move(user);
  desktop.http_password = std::move(password);
  return desktop;
}

struct DesktopRow {
  const char* name;
  DesktopProxySettings desktop;
  // For a host refused that GLib would take: the settings with it replaced by one GLib refuses.
  std::optional<DesktopProxySettings> as_glib_refuses = std::nullopt;
};

const std::vector<std::string> kIgnoreForms = {"localhost",
                                               "127.0.0.0/8",
                                               "::1",
                                               " *.intra.example",
                                               "intra.example:8443",
                                               "[::1]:443",
                                               "[::1]",
                                               "b.example:x",
                                               "host:",
                                               "*.",
                                               "10.0.0.0/8 ",
                                               "프록시.example"};

std::vector<DesktopRow> desktop_rows() {
  const ProxyServer office{"proxy.office.example", 3128};
  const ProxyServer socks{"socks.example", 1080};
  return {
      {"mode none", with(manual(office), [](auto& d) { d.mode = "none"; })},
      {"manual, the http proxy alone: https and the sockets through it too", manual(office)},
      {"manual, the http proxy alone, not for every scheme",
       with(manual(office), [](auto& d) { d.use_same_proxy = false; })},
      {"manual, each server its own", with(manual(office, {"10.0.0.2", 8443}, socks),
                                           [](auto& d) {
                                             d.ftp = {"ftp.example", 21};
                                           })},
      {"manual, SOCKS beside the http proxy for every other scheme", manual(office, {}, socks)},
      {"manual, SOCKS alone", manual({}, {}, socks)},
      {"manual, https alone", manual({}, {"secure.example", 443})},
      {"manual, ftp alone", with(manual({}),
                                 [](auto& d) {
                                   d.ftp = {"ftp.example", 2121};
                                 })},
      {"manual without any server", manual({})},
      {"the hosts to reach directly, in every form",
       with(manual(office, {}, socks), [](auto& d) { d.ignore_hosts = kIgnoreForms; })},
      {"an empty entry ends GLib's list of names",
       with(manual(office),
            [](auto& d) {
              d.ignore_hosts = {"localhost", "", "b.example"};
            })},
      {"authentication: the credentials go to https through the http proxy too",
       authenticated(manual(office), "김 user", "p@ss:w/rd%")},
      {"authentication beside an https server of its own",
       authenticated(manual(office, {"secure.example", 443}), "user", "secret")},
      {"authentication without a user", authenticated(manual(office), "", "secret")},
      {"authentication switched off", with(authenticated(manual(office), "user", "secret"),
                                           [](auto& d) { d.http_authentication = false; })},
      {"an http host field with a port",
       authenticated(manual({"proxy.corp:3128", 3128}), "user", "secret")},
      {"an https host field with a port beside SOCKS",
       manual(office, {"secure.example:443", 443}, socks)},
      {"a bare IPv6 address", manual({"fd00::3", 3128}, {"fd00::4", 3129})},
      {"a bracketed IPv6 address", manual({"[fd00::3]", 3128}, {"[fd00::4]", 3129})},
      {"an unclosed bracket", manual({"[fd00::3", 3128}, {}, {"[not-an-address]", 1080})},
      {"an https server on port 0", manual(office, {"secure.example", 0})},
      {"a host name in Hangul", manual({"프록시.example", 3128})},
      {"an invalid escape", manual({"proxy%zz.example", 3128})},
      {"hosts with a path, user information or a blank are refused",
       manual({"evil.example/x", 80}, {"user@evil.example", 443}, {"a b", 1080}),
       manual({kHostGlibRefuses, 80}, {kHostGlibRefuses, 443}, {kHostGlibRefuses, 1080})},
      {"a host with a blank before it is refused", manual({" proxy.example", 3128}),
       manual({kHostGlibRefuses, 3128})},
      {"a refused https host leaves https to the default",
       with(manual(office, {"secure.example/path", 443}, socks),
            [](auto& d) { d.use_same_proxy = false; }),
       with(manual(office, {kHostGlibRefuses, 443}, socks),
            [](auto& d) { d.use_same_proxy = false; })},
  };
}

TEST(WebProxyAsGlib, AnswersAsGlibsGnomeResolver) {
  const GlibAnswer probe = glib_lookup("gnome", {}, {});
  for (const DesktopRow& row : desktop_rows()) {
    const std::optional<Lines> webkit = webkit_lookup(web_proxy_from_desktop(row.desktop));
    ASSERT_TRUE(webkit) << row.name;
    if (probe.unavailable) continue;
    expect_same_answers(
        *webkit, glib_lookup("gnome", gsettings_of(row.as_glib_refuses.value_or(row.desktop)), {}),
        row.name);
  }
  if (probe.unavailable) GTEST_SKIP() << "GLib's half not run: " << *probe.unavailable;
}

TEST(WebProxyAsGlib, LeavesAutomaticModeToGlib) {
  DesktopProxySettings desktop = manual({"proxy.office.example", 3128});
  desktop.mode = "auto";
  desktop.ignore_hosts = {"localhost"};
  EXPECT_FALSE(webkit_lookup(web_proxy_from_desktop(desktop)))
      << "WebKit asks GLib's own resolver, which runs the configuration script";
}

struct EnvironmentRow {
  const char* name;
  Variables variables;
  // Where the host reads a value otherwise than GLib: the variables that GLib, given them, must
  // answer the same for (a refused value emptied, which GLib skips; a value without a scheme
  // with the scheme of an HTTP proxy).
  std::optional<Variables> as_glib_reads = std::nullopt;
};

std::vector<EnvironmentRow> environment_rows() {
  const std::string proxy = "http://proxy.example:3128";
  return {
      {"nothing set", {}},
      {"http_proxy for every scheme", {{"http_proxy", proxy}}},
      {"https_proxy alone", {{"https_proxy", "http://secure.example:8443/"}}},
      {"ftp_proxy alone", {{"ftp_proxy", "http://ftp-proxy.example:2121"}}},
      {"each its own",
       {{"http_proxy", proxy},
        {"https_proxy", "https://secure.example:8443"},
        {"ftp_proxy", "http://ftp-proxy.example:21"}}},
      {"lower case before upper case",
       {{"http_proxy", "http://lower.example:1"},
        {"HTTP_PROXY", "http://upper.example:2"},
        {"HTTPS_PROXY", "http://upper-secure.example:3"}}},
      {"an empty variable leaves it to the upper-case one",
       {{"http_proxy", ""}, {"HTTP_PROXY", "http://upper.example:2"}}},
      {"SOCKS in any case", {{"http_proxy", "SOCKS5://socks.example:1080"}}},
      {"SOCKS of every version", {{"http_proxy", "socks://socks.example:1080"}}},
      {"user and password", {{"http_proxy", "http://user:p%40ss@proxy.example:3128/"}}},
      {"a bracketed IPv6 proxy", {{"http_proxy", "http://[fd00::3]:3128"}}},
      {"no_proxy in every form",
       {{"http_proxy", proxy},
        {"no_proxy", "localhost, .intra.example,,127.0.0.0/8,[::1]:443,[::1],b.example:x,*"}}},
      {"NO_PROXY where no_proxy is unset", {{"http_proxy", proxy}, {"NO_PROXY", "b.example"}}},
      {"an empty no_proxy before NO_PROXY",
       {{"http_proxy", proxy}, {"no_proxy", ""}, {"NO_PROXY", "b.example"}}},
      {"no_proxy alone", {{"no_proxy", "localhost"}}},
      {"an address GLib cannot read",
       {{"http_proxy", "http://proxy.corp:3128:3128"}, {"HTTP_PROXY", "http://upper.example:2"}}},
      {"a value without a scheme is an HTTP proxy",
       {{"http_proxy", "proxy.example:3128"}, {"https_proxy", "user@10.0.0.1:3128/"}},
       Variables{{"http_proxy", "http://proxy.example:3128"},
                 {"https_proxy", "http://user@10.0.0.1:3128/"}}},
      {"a value without a scheme that is no address is refused",
       {{"http_proxy", "proxy.example:3128:1"}, {"https_proxy", "a b:1"}},
       Variables{{"http_proxy", ""}, {"https_proxy", ""}}},
      {"a scheme no proxy speaks is refused",
       {{"http_proxy", "file:///etc/passwd"}, {"https_proxy", "javascript://x"}},
       Variables{{"http_proxy", ""}, {"https_proxy", ""}}},
      {"a path, a query or a blank is refused",
       {{"http_proxy", "http://proxy.example:3128/path"},
        {"https_proxy", "http://a.example:1?x"},
        {"ftp_proxy", "http://a b:1"}},
       Variables{{"http_proxy", ""}, {"https_proxy", ""}, {"ftp_proxy", ""}}},
  };
}

TEST(WebProxyAsGlib, AnswersAsGlibsEnvironmentResolver) {
  const GlibAnswer probe = glib_lookup("environment", {}, {});
  for (const EnvironmentRow& row : environment_rows()) {
    const std::optional<Lines> webkit =
        webkit_lookup(web_proxy_from_environment([&](const char* name) -> const char* {
          auto it = row.variables.find(name);
          return it == row.variables.end() ? nullptr : it->second.c_str();
        }));
    ASSERT_TRUE(webkit) << row.name;
    if (probe.unavailable) continue;
    expect_same_answers(*webkit,
                        glib_lookup("environment", {}, row.as_glib_reads.value_or(row.variables)),
                        row.name);
  }
  if (probe.unavailable) GTEST_SKIP() << "GLib's half not run: " << *probe.unavailable;
}

}  // namespace
}  // namespace pomizell::shell
