#include "shell/web_proxy.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

#include "url/host.h"
#include "url/percent_encoding.h"

namespace pomizell::shell {
namespace {

// The proxy protocols GLib's proxy address enumerator speaks ("socks" meaning each SOCKS version).
constexpr std::array kProxySchemes = {"http", "https", "socks", "socks4", "socks4a", "socks5"};

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_name_byte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || byte >= 0x80;
}

// A host name, an IPv4 address or a bracketed IPv6 address, and nothing else: no port, no path,
// no user information, no blank. GLib would take many of these into a proxy address that it then
// cannot connect through, printing the address (and the password in it) on every connection.
bool is_proxy_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() != '[') {
    for (char c : host) {
      if (!is_name_byte(c)) return false;
    }
  }
  const std::optional<url::Host> parsed = url::parse_host(host, false);
  return parsed && (parsed->kind == url::HostKind::kDomain ||
                    parsed->kind == url::HostKind::kIpv4 || parsed->kind == url::HostKind::kIpv6);
}

bool is_port(int port) { return port >= 0 && port <= 65535; }

std::optional<std::string> authority(const ProxyServer& server) {
  if (!is_proxy_host(server.host) || !is_port(server.port)) return std::nullopt;
  return server.host + ":" + std::to_string(server.port);
}

// The length of the UTF-8 sequence that starts text, or 0 where none does.
size_t utf8_sequence_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || text.size() < length) return 0;
  return url::valid_utf8_prefix(text.substr(0, length)) == length ? length : 0;
}

// As GLib escapes the user and password into a proxy address: every byte but the unreserved ones
// and whole UTF-8 sequences as %XX.
std::string escaped_user_info_part(std::string_view text) {
  std::string escaped;
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    if (const size_t length = byte >= 0x80 ? utf8_sequence_length(text) : 0; length > 0) {
      escaped += text.substr(0, length);
      text.remove_prefix(length);
      continue;
    }
    if (std::isalnum(byte) != 0 || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      escaped += text.front();
    } else {
      std::array<char, 4> escape{};
      std::snprintf(escape.data(), escape.size(), "%%%02X", byte);
      escaped += escape.data();
    }
    text.remove_prefix(1);
  }
  return escaped;
}

std::string http_user_info(const DesktopProxySettings& desktop) {
  if (!desktop.http_authentication) return {};
  return escaped_user_info_part(desktop.http_user) + ":" +
         escaped_user_info_part(desktop.http_password) + "@";
}

// Whether text is a port as strtoul reads it whole: empty, or blanks, a sign and digits.
bool reads_as_port(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// Whether GLib's list of hosts to reach directly reads the entry, which it otherwise drops with a
// warning that prints it: "[address]:port", "name:port" and entries without such a port.
bool glib_reads_ignore_host(std::string_view entry) {
  while (!entry.empty() && is_ascii_space(entry.back())) entry.remove_suffix(1);
  if (!entry.empty() && entry.front() == '[') {
    const size_t bracket = entry.find(']');
    if (bracket == std::string_view::npos || entry.substr(bracket + 1, 1) != ":") return false;
    const std::string_view port = entry.substr(bracket + 2);
    return port.empty() || reads_as_port(port);
  }
  const size_t colon = entry.find(':');
  if (colon == std::string_view::npos || entry.find(':', colon + 1) != std::string_view::npos)
    return true;
  const std::string_view port = entry.substr(colon + 1);
  return port.empty() || reads_as_port(port);
}

// The entries as given (GLib matches them as they are), less those GLib would not read.
std::vector<std::string> ignore_hosts_glib_reads(const std::vector<std::string>& hosts) {
  std::vector<std::string> read;
  for (const std::string& host : hosts) {
    if (glib_reads_ignore_host(host)) read.push_back(host);
  }
  return read;
}

// At every comma, empty pieces kept, as GLib splits the list.
std::vector<std::string> split_on_commas(std::string_view list) {
  std::vector<std::string> entries;
  if (list.empty()) return entries;
  while (true) {
    const size_t comma = list.find(',');
    entries.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return entries;
}

bool is_user_info_byte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) != 0 ||
         std::string_view("-._~!$&'()*+,;=:%").find(c) != std::string_view::npos;
}

bool has_valid_escapes(std::string_view text) {
  for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    if (at + 2 >= text.size() || !url::is_ascii_hex_digit(text[at + 1]) ||
        !url::is_ascii_hex_digit(text[at + 2]))
      return false;
  }
  return true;
}

// "[user[:password]@]host[:port]" with a host that is a host.
bool is_proxy_authority(std::string_view authority) {
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view user_info = authority.substr(0, at);
    for (char c : user_info) {
      if (!is_user_info_byte(c)) return false;
    }
    if (!has_valid_escapes(user_info)) return false;
    authority.remove_prefix(at + 1);
  }
  if (authority.empty()) return false;
  const size_t host_end = authority.front() == '[' ? authority.find(']') + 1 : authority.rfind(':');
  if (host_end == 0) return false;
  const std::string_view host = authority.substr(0, host_end);
  if (!is_proxy_host(host)) return false;
  if (host_end >= authority.size()) return true;
  const std::string_view port = authority.substr(host_end);
  if (port.size() < 2 || port.size() > 6 || port.front() != ':') return false;
  for (char c : port.substr(1)) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return std::stoi(std::string(port.substr(1))) <= 65535;
}

// "scheme://[user@]host[:port][/]" with a scheme of kProxySchemes in any case.
bool is_proxy_address(std::string_view value) {
  const size_t separator = value.find("://");
  if (separator == std::string_view::npos) return false;
  std::string scheme(value.substr(0, separator));
  for (char& c : scheme) c = url::ascii_lower(c);
  bool known = false;
  for (const char* proxy_scheme : kProxySchemes) known = known || scheme == proxy_scheme;
  std::string_view authority = value.substr(separator + 3);
  if (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);
  return known && !authority.empty() && is_proxy_authority(authority);
}

// The value as the address of a proxy: as it is written, or without a scheme an HTTP proxy, as
// the variable's other readers take it (GLib would take "name:port" for a scheme and a path, and
// fail every connection printing it); empty when it names none.
std::string proxy_address(std::string_view value) {
  if (value.find("://") == std::string_view::npos) {
    std::string http = "http://" + std::string(value);
    return is_proxy_address(http) ? http : std::string();
  }
  return is_proxy_address(value) ? std::string(value) : std::string();
}

// The first of the variables that names a proxy; empty when none does.
std::string proxy_variable(const std::function<const char*(const char*)>& variable,
                           const char* lower, const char* upper) {
  for (const char* name : {lower, upper}) {
    const char* value = variable(name);
    if (value == nullptr) continue;
    if (std::string address = proxy_address(value); !address.empty()) return address;
  }
  return {};
}

WebProxySettings in_mode(WebProxyMode mode) {
  WebProxySettings settings;
  settings.mode = mode;
  return settings;
}

// Nothing to hand over when no scheme has a proxy.
WebProxySettings unless_empty(WebProxySettings settings) {
  if (settings.scheme_proxies.empty() && settings.default_proxy.empty()) return {};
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
  std::optional<std::string> http;
  if (!desktop.http.host.empty()) {
    if (auto server = authority(desktop.http)) {
      http = "http://" + http_user_info(desktop) + *server;
      settings.scheme_proxies.emplace_back("http", *http);
      if (desktop.use_same_proxy) settings.default_proxy = *http;
    }
  }
  if (!desktop.https.host.empty()) {
    if (auto server = authority(desktop.https))
      settings.scheme_proxies.emplace_back("https", "http://" + *server);
  } else if (http) {
    settings.scheme_proxies.emplace_back("https", *http);
  }
  if (!desktop.socks.host.empty()) {
    if (auto server = authority(desktop.socks)) settings.default_proxy = "socks://" + *server;
  }
  if (!desktop.ftp.host.empty()) {
    if (auto server = authority(desktop.ftp))
      settings.scheme_proxies.emplace_back("ftp", "ftp://" + *server);
  }
  settings.ignore_hosts = ignore_hosts_glib_reads(desktop.ignore_hosts);
  return unless_empty(std::move(settings));
}

WebProxySettings web_proxy_from_environment(
    const std::function<const char*(const char*)>& variable) {
  WebProxySettings settings = in_mode(WebProxyMode::kCustom);
  settings.default_proxy = proxy_variable(variable, "http_proxy", "HTTP_PROXY");
  if (std::string ftp = proxy_variable(variable, "ftp_proxy", "FTP_PROXY"); !ftp.empty())
    settings.scheme_proxies.emplace_back("ftp", std::move(ftp));
  if (std::string https = proxy_variable(variable, "https_proxy", "HTTPS_PROXY"); !https.empty())
    settings.scheme_proxies.emplace_back("https", std::move(https));
  const char* no_proxy = variable("no_proxy");
  if (no_proxy == nullptr) no_proxy = variable("NO_PROXY");
  if (no_proxy != nullptr)
    settings.ignore_hosts = ignore_hosts_glib_reads(split_on_commas(no_proxy));
  return unless_empty(std::move(settings));
}

}  // namespace pomizell::shell
