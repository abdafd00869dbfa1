// The reader of the relay's argument record HttpRequest, from its JSON text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace pomizell::relay {

// {method, url, body?} or [method, url, body]; an absent or null body means no body.
struct HttpRequest {
  std::string method;
  std::string url;
  std::optional<nlohmann::json> body;
};

// Reads the JSON text of the `request` argument. The failure text is the reader's own description
// (for example "invalid length 2, expected struct HttpRequest with 3 elements"); the command bridge
// puts it into its argument error. The text is needed rather than a parsed value because a field
// given twice must be refused, which a parsed object no longer shows.
Result<HttpRequest> read_http_request(std::string_view request_json);

// Reads the parsed `request` argument of a page call, whose reader has refused repeated keys
// already; the failure texts are those of the text form.
Result<HttpRequest> read_http_request_value(const nlohmann::json& request);

}  // namespace pomizell::relay
