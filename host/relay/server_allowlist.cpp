/*
 * Decides whether a URL and method may go to the server, from a table built out of fixed API names
 * and the build settings' partner games. validate_server_url parses the text and holds it against
 * the table; is_allowed_api_method then looks up the same path for its method. The second check
 * looks at nothing but path and method, so it relies on a URL that has passed the first. The table
 * is the only shared state and stays unchanged once built.
 */
#include "relay/server_allowlist.h"

#include "build_settings.h"
#include "url/form_urlencoded.h"

namespace pomizell::relay {
namespace {

constexpr std::string_view kApiPrefix = "/api/pomizell/";

constexpr std::string_view kGetApiNames[] = {
    "bgm",
    "dialogue",
    "backgrounds",
    "avatar-assets",
    "desktop-alerts",
    "desktop-release",
    "avatar-palettes",
    "desktop-snapshot",
    "avatar-age14-runtime",
};
constexpr std::string_view kPostApiNames[] = {"messages", "community", "desktop-telemetry"};
constexpr std::string_view kOnAirPath = "/api/onair";

// A room-lookup setting such as "/api/games/x/room?view=overlay" as path and its one decoded pair.
// A setting without exactly one pair gets a rule that no URL can meet (decoded pairs are always
// valid UTF-8), so the row allows nothing.
AllowedRoute room_lookup_route(std::string_view lookup_path) {
  const size_t question = lookup_path.find('?');
  // Without a '?', question is npos and substr keeps the whole setting as the path; the empty pair
  // list below then yields the rule that no URL meets.
  AllowedRoute route{std::string(lookup_path.substr(0, question)), AllowedMethod::kGet, {}};
  const url::NameValuePairs pairs =
      question == std::string_view::npos
          ? url::NameValuePairs{}
          : url::parse_form_urlencoded(lookup_path.substr(question + 1));
  route.query_pair =
      pairs.size() == 1 ? pairs.front() : std::pair<std::string, std::string>{"\xFF", "\xFF"};
  return route;
}

std::vector<AllowedRoute> build_routes() {
  std::vector<AllowedRoute> routes;
  for (std::string_view name : kGetApiNames) {
    routes.push_back({std::string(kApiPrefix) + std::string(name), AllowedMethod::kGet, {}});
  }
  routes.push_back({std::string(kOnAirPath), AllowedMethod::kGet, {}});
  for (std::string_view name : kPostApiNames) {
    routes.push_back({std::string(kApiPrefix) + std::string(name), AllowedMethod::kPost, {}});
  }
  for (const build_settings::PartnerGame& game : build_settings::kPartnerGames) {
    routes.push_back(room_lookup_route(game.room_lookup_path));
  }
  return routes;
}

// Paths are compared exactly, so a trailing slash or different case finds no row. The pointer
// stays valid because the table is static and const.
const AllowedRoute* find_route(std::string_view path) {
  for (const AllowedRoute& route : allowed_routes()) {
    if (route.path == path) return &route;
  }
  return nullptr;
}

bool query_matches(const AllowedRoute& route, const std::optional<std::string>& query) {
  // A bare "?" counts as a query, though an empty one, and is refused on rows without a pair.
  if (!route.query_pair) return !query.has_value();
  if (!query) return false;
  const url::NameValuePairs pairs = url::parse_form_urlencoded(*query);
  // Compares decoded pairs, so another percent-encoding of the same name and value still matches,
  // while an extra or repeated pair fails.
  return pairs.size() == 1 && pairs.front() == *route.query_pair;
}

bool is_allowed(const url::Url& url) {
  const AllowedRoute* route = find_route(url.pathname());
  return route && query_matches(*route, url.query()) && url.scheme() == "https" &&
         url.hostname() == build_settings::kServerHost && !url.fragment() &&
         url.username().empty() && url.password().empty();
}

}  // namespace

const std::vector<AllowedRoute>& allowed_routes() {
  // Built on the first call; C++ makes this initialization thread-safe, so callers on several
  // threads need no lock.
  static const std::vector<AllowedRoute> routes = build_routes();
  return routes;
}

Result<url::Url> validate_server_url(std::string_view text) {
  std::optional<url::Url> url = url::parse(text);
  if (!url) return fail(std::string(kInvalidUrlText));
  if (!is_allowed(*url)) return fail(std::string(kRefusedUrlText));
  return std::move(*url);
}

bool is_allowed_api_method(const url::Url& url, const HttpMethod& method) {
  const AllowedRoute* route = find_route(url.pathname());
  if (!route) return false;
  if (method == HttpMethod::get()) return route->method == AllowedMethod::kGet;
  if (method == HttpMethod::post()) return route->method == AllowedMethod::kPost;
  return false;
}

}  // namespace pomizell::relay
