// The server allowlist: which URLs and methods the relay lets through to the server origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "relay/http_method.h"
#include "url/url.h"

namespace pomizell::relay {

inline constexpr std::string_view kInvalidUrlText = "요청 주소가 올바르지 않아요.";
inline constexpr std::string_view kRefusedUrlText = "허용되지 않은 서버 요청이에요.";

enum class AllowedMethod { kGet, kPost };

// One row of the allowlist: an exact path, its one method, and its query rule (no query at all, or
// exactly the one decoded name/value pair).
struct AllowedRoute {
  std::string path;
  AllowedMethod method;
  std::optional<std::pair<std::string, std::string>> query_pair;
};

// The 19 rows: the fixed API paths and the partner games' room lookups from the build settings.
const std::vector<AllowedRoute>& allowed_routes();

// The parsed URL when the text is an https URL on the server host whose path and query match a row,
// without fragment or credentials; otherwise one of the two texts above.
Result<url::Url> validate_server_url(std::string_view text);

// True when the method is the one the URL's path allows.
bool is_allowed_api_method(const url::Url& url, const HttpMethod& method);

}  // namespace pomizell::relay
