// The host parser and serialisers of the URL parser: domains, IPv4, IPv6 and opaque hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pomizell::url {

enum class HostKind { kDomain, kIpv4, kIpv6, kOpaque, kEmpty };

struct Host {
  HostKind kind = HostKind::kEmpty;
  std::string serialized;  // "[...]" for IPv6, dotted decimal for IPv4, "" for an empty host
};

// Parses the host text of a URL; is_opaque is true for non-special schemes.
std::optional<Host> parse_host(std::string_view input, bool is_opaque);

}  // namespace pomizell::url
