// Answers a request of the app's local origin from the asset table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.h"

namespace pomizell::assets {

struct ServedAsset {
  std::string key;  // the table key that answered, e.g. "/index.html"
  std::string content_type;
  std::vector<uint8_t> bytes;  // decoded for this answer; empty when `stored` holds the answer
  // The "Content-Security-Policy" header value; present on HTML answers only.
  std::optional<std::string> content_security_policy;
  // An entry stored as is: its bytes where the table keeps them.
  std::span<const uint8_t> stored;

  std::span<const uint8_t> body() const {
    return stored.empty() ? std::span<const uint8_t>(bytes) : stored;
  }
};

// `request_path` is the path of the request's address (no query, no fragment), still
// percent-encoded. `policy` is the configured policy text of every page. Absent: the shell answers
// with its not-found response.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       std::string_view policy);

// Whether serve_asset answers the path from an entry stored as is, with nothing to decode: the
// first candidate that the table holds is stored so.
bool serves_as_stored(const AssetTable& table, std::string_view request_path);

// "text/html", "text/javascript" and "text/css" by the key's extension; anything else by content
// sniffing of its bytes.
std::string content_type_for(std::string_view key, std::span<const uint8_t> bytes);

// The configured policy with a script-src directive admitting "'self'" and the given digests. An
// existing script-src directive is extended instead of repeated.
std::string policy_with_scripts(std::string_view policy, const std::vector<std::string>& digests);

}  // namespace pomizell::assets
