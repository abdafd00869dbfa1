#include "shell/web_proxy.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace pomizell::shell {
namespace {

constexpr std::array kProxySchemes = {"http", "https", "socks", "socks4", "socks4a", "socks5"};

bool is_blank_or_control(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank_or_control(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank_or_control(text.back())) text.remove_suffix(1);
  return text;
}

bool has_blank_or_control(std::string_view text) {
  for (char c : text) {
    if (is_blank_or_control(c)) return true;
  }
  return false;
}

// A host name, an IPv4 address or an IPv6 address (bracketed or not), and nothing that could
// carry a path, user information or a second authority into the proxy's address.
bool is_proxy_host(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  for (char c : host) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '.' && c != '_' &&
        c != ':' && c != '[' && c != ']')
      return false;
  }
  return true;
}

bool is_usable(const ProxyServer& server) {
  return is_proxy_host(server.host) && server.port > 0 && server.port <= 65535;
}

std::string authority(const ProxyServer& server) {
  const bool bare_ipv6 = server.host.find(':') != std::string::npos && server.host.front() != '[';
  std::string host = bare_ipv6 ? "[" + server.host + "]" : server.host;
  return host + ":" + std::to_string(server.port);
}

std::string percent_encoded(std::string_view text) {
  std::string encoded;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      std::array<char, 4> escape{};
      std::snprintf(escape.data(), escape.size(), "%%%02X", byte);
      encoded += escape.data();
    }
  }
  return encoded;
}

std::vector<std::string> usable_ignore_hosts(const std::vector<std::string>& hosts) {
  std::vector<std::string> usable;
  for (const std::string& entry : hosts) {
    std::string_view host = trimmed(entry);
    if (!host.empty() && !has_blank_or_control(host)) usable.emplace_back(host);
  }
  return usable;
}

std::vector<std::string> split_on_commas(std::string_view list) {
  std::vector<std::string> entries;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    entries.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return entries;
}

// The variable's value in lower case, or else in upper case; empty when neither is set.
std::string_view variable_value(const std::function<const char*(const char*)>& variable,
                                const char* lower, const char* upper) {
  for (const char* name : {lower, upper}) {
    const char* value = variable(name);
    if (value != nullptr && !trimmed(value).empty()) return trimmed(value);
  }
  return {};
}

// The proxy's address with its scheme in lower case; empty when it names no proxy scheme this
// system speaks or holds blanks.
std::string proxy_address(std::string_view value) {
  if (value.empty() || has_blank_or_control(value)) return {};
  const size_t separator = value.find("://");
  if (separator == std::string_view::npos) return "http://" + std::string(value);
  std::string scheme(value.substr(0, separator));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (value.size() == separator + 3) return {};
  for (const char* known : kProxySchemes) {
    if (scheme == known) return scheme + std::string(value.substr(separator));
  }
  return {};
}

WebProxySettings in_mode(WebProxyMode mode) {
  WebProxySettings settings;
  settings.mode = mode;
  return settings;
}

}  // namespace

bool desktop_keeps_gnome_proxy_settings(std::string_view current_desktop) {
  return current_desktop.find("GNOME") != std::string_view::npos;
}

WebProxySettings web_proxy_from_desktop(const DesktopProxySettings& desktop) {
  if (desktop.mode == "auto") return in_mode(WebProxyMode::kSystem);
  if (desktop.mode != "manual") return {};
  WebProxySettings settings = in_mode(WebProxyMode::kCustom);
  if (is_usable(desktop.http)) {
    std::string user_info;
    if (desktop.http_authentication && !desktop.http_user.empty())
      user_info =
          percent_encoded(desktop.http_user) + ":" + percent_encoded(desktop.http_password) + "@";
    settings.scheme_proxies.emplace_back("http", "http://" + user_info + authority(desktop.http));
  }
  if (is_usable(desktop.https))
    settings.scheme_proxies.emplace_back("https", "http://" + authority(desktop.https));
  if (is_usable(desktop.socks)) settings.default_proxy = "socks://" + authority(desktop.socks);
  if (settings.scheme_proxies.empty() && settings.default_proxy.empty()) return {};
  settings.ignore_hosts = usable_ignore_hosts(desktop.ignore_hosts);
  return settings;
}

WebProxySettings web_proxy_from_environment(
    const std::function<const char*(const char*)>& variable) {
  WebProxySettings settings = in_mode(WebProxyMode::kCustom);
  settings.default_proxy = proxy_address(variable_value(variable, "http_proxy", "HTTP_PROXY"));
  if (std::string https = proxy_address(variable_value(variable, "https_proxy", "HTTPS_PROXY"));
      !https.empty())
    settings.scheme_proxies.emplace_back("https", std::move(https));
  if (settings.scheme_proxies.empty() && settings.default_proxy.empty()) return {};
  settings.ignore_hosts =
      usable_ignore_hosts(split_on_commas(variable_value(variable, "no_proxy", "NO_PROXY")));
  for (const std::string& host : settings.ignore_hosts) {
    if (host == "*") return {};
  }
  return settings;
}

}  // namespace pomizell::shell
