// A URL parsed and serialised by the rules of the WHATWG URL Standard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/host.h"

namespace pomizell::url {

class Url {
 public:
  // The whole URL as the standard serialises it.
  std::string href() const;
  // Scheme followed by ":", as in "https:".
  std::string protocol() const { return scheme_ + ":"; }
  const std::string& scheme() const { return scheme_; }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  // The serialised host; nullopt for a URL without host (such as "mailto:x").
  const std::optional<std::string>& hostname() const { return host_; }
  std::optional<HostKind> host_kind() const;
  // Host and port as in "example.com:8443"; "" without host.
  std::string host() const;
  // The port; nullopt when absent or when it was the scheme's default port.
  std::optional<uint16_t> port() const { return port_; }
  std::string pathname() const;
  // The query without "?"; nullopt when the URL has none. Some("") for a bare "?".
  const std::optional<std::string>& query() const { return query_; }
  // The fragment without "#"; nullopt when the URL has none. Some("") for a bare "#".
  const std::optional<std::string>& fragment() const { return fragment_; }
  // "?" + query, or "" when the query is absent or empty (the DOM getter).
  std::string search() const;
  // "#" + fragment, or "" when the fragment is absent or empty (the DOM getter).
  std::string hash() const;
  std::string origin() const;
  bool is_special() const;
  bool has_opaque_path() const { return opaque_path_.has_value(); }

  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  friend class Parser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  HostKind host_kind_ = HostKind::kEmpty;
  std::optional<uint16_t> port_;
  std::optional<std::string> opaque_path_;
  std::vector<std::string> path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Parses input (UTF-8; invalid sequences read as U+FFFD) against an optional base URL.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The default port of a special scheme, or nullopt.
std::optional<uint16_t> default_port(std::string_view scheme);

}  // namespace pomizell::url
