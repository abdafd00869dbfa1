/*
 * Checks the rules for what may be sent to the server. validate_server_url parses a URL and vets
 * it, is_allowed_api_method then matches the parsed path and a method against the route table, and
 * HttpMethod::parse decides which method tokens exist at all. Tables of inputs drive the URL and
 * method tests, and further tests tie the route table to the build settings. Rows that spell the
 * host out literally hold only while the configured origin is that same host over https.
 */
#include "relay/server_allowlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_settings.h"

namespace pomizell::relay {
namespace {

// Must carry no trailing slash, since paths are appended directly. It also has to stay above the
// constants built from it: globals in one source file are initialised in the order they are
// defined.
const std::string kOrigin(build_settings::kServerOrigin);
const std::string kSnapshot = kOrigin + "/api/pomizell/desktop-snapshot";
// The query of a room lookup must decode to exactly one pair. Empty pieces are dropped and percent
// escapes decoded, so "?&view=overlay" and "?view=%6Fverlay" pass; a second pair, another letter
// case, or a trailing "+", which decodes to a space, is refused.
const std::string kGameLookup = kOrigin + "/api/games/pomi-dash/room";
// Takes path=firefly/overlay where the game lookup takes view=overlay, and neither route accepts
// the other's pair. The slash may be written plainly or as %2F.
const std::string kRelayedLookup = kOrigin + "/api/relay/room";

struct UrlCase {
  std::string input;
  std::string expected;  // "" for accepted, otherwise the failure text
};

const std::string kOk;
// The two failure texts keep apart input that does not parse as an absolute URL, such as a bare
// path or port 99999, and a URL that parses but breaks a rule.
const std::string kInvalid(kInvalidUrlText);
const std::string kRefused(kRefusedUrlText);

TEST(ServerAllowlist, UrlRuleTable) {
  // The rules apply to the parsed URL, so spellings the parser normalises pass: dot segments,
  // backslashes, embedded tabs, uppercase host letters. Escapes in a path are not decoded, so
  // "desktop-snapsho%74" is refused. A route without a query pair refuses even a bare "?" or "#".
  // A user name or password is refused, while an empty "@" vanishes in parsing and passes.
  const std::vector<UrlCase> cases = {
      {kSnapshot, kOk},
      {kSnapshot + "?", kRefused},
      {kSnapshot + "#", kRefused},
      {kSnapshot + "?a=1", kRefused},
      {kSnapshot + "#top", kRefused},
      {kSnapshot + "/", kRefused},
      {kOrigin + "/api/pomizell/Desktop-snapshot", kRefused},
      {kOrigin + "/api/pomizell/desktop-snapsho%74", kRefused},
      {kOrigin + "/api/pomizell/x/../desktop-snapshot", kOk},
      {kOrigin + "/api/pomizell/./desktop-snapshot", kOk},
      {kOrigin + "/api/pomizell/%2e%2E/pomizell/desktop-snapshot", kOk},
      {kOrigin + "\\api\\pomizell\\desktop-snapshot", kOk},
      {kOrigin + "/api/pomi\tzell/desktop-\nsnapshot\r", kOk},
      {"  " + kSnapshot + " \x01", kOk},
      {"HTTPS://ORILUNE.EXAMPLE/api/pomizell/desktop-snapshot", kOk},
      {"https://orilune.example:443/api/pomizell/desktop-snapshot", kOk},
      {"https://orilune.example:8443/api/pomizell/desktop-snapshot", kOk},
      {"https://orilune.example./api/pomizell/desktop-snapshot", kRefused},
      {"https://www.orilune.example/api/pomizell/desktop-snapshot", kRefused},
      {"https://orilune.example.evil/api/pomizell/desktop-snapshot", kRefused},
      {"https://%6Frilune.example/api/pomizell/desktop-snapshot", kOk},
      {"https://127.0.0.1/api/pomizell/desktop-snapshot", kRefused},
      {"https://0x7f.1/api/pomizell/desktop-snapshot", kRefused},
      {"https://2130706433/api/pomizell/desktop-snapshot", kRefused},
      {"https://[::1]/api/pomizell/desktop-snapshot", kRefused},
      {"http://orilune.example/api/pomizell/desktop-snapshot", kRefused},
      {"wss://orilune.example/api/pomizell/desktop-snapshot", kRefused},
      {"https://user@orilune.example/api/pomizell/desktop-snapshot", kRefused},
      {"https://:secret@orilune.example/api/pomizell/desktop-snapshot", kRefused},
      {"https://@orilune.example/api/pomizell/desktop-snapshot", kOk},
      {"https://evil.example@orilune.example/api/pomizell/desktop-snapshot", kRefused},
      {"https://orilune.example@evil.example/api/pomizell/desktop-snapshot", kRefused},
      {"/api/pomizell/bgm", kInvalid},
      {"", kInvalid},
      {"https://", kInvalid},
      {"https://orilune.example:99999/api/pomizell/bgm", kInvalid},
      {"https://orilu ne.example/api/pomizell/bgm", kInvalid},
      {kOrigin + "/api/onair", kOk},
      {kOrigin + "/api/pomizell/desktop-alerts", kOk},
      {kOrigin + "/api/pomizell/messages", kOk},
      {kOrigin + "/api/pomizell/", kRefused},
      {kOrigin + "/", kRefused},
      {kOrigin, kRefused},
      // Room lookups: exactly one decoded pair.
      {kGameLookup + "?view=overlay", kOk},
      {kGameLookup + "?view=overlay&", kOk},
      {kGameLookup + "?&view=overlay", kOk},
      {kGameLookup + "?view=%6Fverlay", kOk},
      {kGameLookup + "?vie%77=overlay", kOk},
      {kGameLookup, kRefused},
      {kGameLookup + "?", kRefused},
      {kGameLookup + "?view=overlay&view=overlay", kRefused},
      {kGameLookup + "?view=overlay&x=1", kRefused},
      {kGameLookup + "?View=overlay", kRefused},
      {kGameLookup + "?view=Overlay", kRefused},
      {kGameLookup + "?view", kRefused},
      {kGameLookup + "?view=", kRefused},
      {kGameLookup + "?view=overlay#", kRefused},
      {kGameLookup + "?view=overlay+", kRefused},
      {kGameLookup + "?path=firefly%2Foverlay", kRefused},
      {kRelayedLookup + "?path=firefly%2Foverlay", kOk},
      {kRelayedLookup + "?path=firefly/overlay", kOk},
      {kRelayedLookup + "?path=firefly%2foverlay", kOk},
      {kRelayedLookup + "?path=FIREFLY%2FOVERLAY", kRefused},
      {kRelayedLookup + "?path=firefly%2Foverlay&path=firefly%2Foverlay", kRefused},
      {kRelayedLookup + "?view=overlay", kRefused},
      {kRelayedLookup, kRefused},
  };
  for (const UrlCase& test : cases) {
    const Result<url::Url> result = validate_server_url(test.input);
    if (test.expected.empty()) {
      EXPECT_TRUE(result.ok()) << test.input << ": " << (result.ok() ? "" : result.error());
    } else {
      // Ends the test at the first wrongly accepted URL, because error() below needs a failed
      // result.
      ASSERT_FALSE(result.ok()) << test.input << " was accepted";
      EXPECT_EQ(result.error(), test.expected) << test.input;
    }
  }
}

TEST(ServerAllowlist, AcceptedUrlIsTheParsedUrlThatIsSent) {
  const Result<url::Url> result =
      validate_server_url("HTTPS://Orilune.Example:443/api/pomizell/x/../bgm");
  ASSERT_TRUE(result.ok());
  // The result is the normalised form: lowercase scheme and host, the default port 443 dropped,
  // "x/.." resolved. Sending this value rather than the input text keeps the checked URL and the
  // requested one identical.
  EXPECT_EQ(result->href(), kOrigin + "/api/pomizell/bgm");
  const Result<url::Url> with_port = validate_server_url(kOrigin + ":8443/api/onair");
  ASSERT_TRUE(with_port.ok());
  // A port other than the https default is accepted and stays in the href.
  EXPECT_EQ(with_port->href(), kOrigin + ":8443/api/onair");
}

TEST(ServerAllowlist, HasNineteenRowsSixteenGetThreePost) {
  size_t gets = 0;
  size_t posts = 0;
  for (const AllowedRoute& route : allowed_routes()) {
    (route.method == AllowedMethod::kGet ? gets : posts) += 1;
    size_t same_path = 0;
    // Adds one per match, and a route also matches itself, so a count of 1 means the path is
    // unique. A path therefore cannot be listed once for GET and again for POST.
    for (const AllowedRoute& other : allowed_routes()) same_path += other.path == route.path;
    EXPECT_EQ(same_path, 1u) << route.path;
  }
  // Adding or removing a route means changing these totals as well.
  EXPECT_EQ(gets, 16u);
  EXPECT_EQ(posts, 3u);
}

TEST(ServerAllowlist, RoomLookupRowsComeFromThePartnerGameSettings) {
  for (const build_settings::PartnerGame& game : build_settings::kPartnerGames) {
    // The setting is appended as it stands, so it must already contain whatever query its route
    // demands.
    const std::string url = kOrigin + std::string(game.room_lookup_path);
    const Result<url::Url> result = validate_server_url(url);
    ASSERT_TRUE(result.ok()) << url;
    EXPECT_TRUE(is_allowed_api_method(*result, HttpMethod::get())) << url;
    EXPECT_FALSE(is_allowed_api_method(*result, HttpMethod::post())) << url;
  }
  const auto& routes = allowed_routes();
  // Relies on the relayed lookup being the last row; a route appended after it breaks this test.
  const AllowedRoute& relayed = routes.back();
  EXPECT_EQ(relayed.path, "/api/relay/room");
  ASSERT_TRUE(relayed.query_pair.has_value());
  EXPECT_EQ(relayed.query_pair->first, "path");
  // The table holds the decoded pair, with a plain slash, because incoming queries are decoded
  // before they are compared.
  EXPECT_EQ(relayed.query_pair->second, std::string(build_settings::kRelayedGameId) + "/overlay");
}

struct MethodCase {
  std::string path;
  std::string method;
  bool allowed;
};

TEST(ServerAllowlist, MethodRuleTable) {
  // Methods match by exact case, so "get" fails where "GET" passes, and allowing GET does not
  // bring HEAD along.
  const std::vector<MethodCase> cases = {
      {"/api/pomizell/bgm", "GET", true},
      {"/api/pomizell/bgm", "POST", false},
      {"/api/pomizell/bgm", "get", false},
      {"/api/pomizell/bgm", "HEAD", false},
      {"/api/pomizell/bgm", "PUT", false},
      {"/api/pomizell/bgm", "PATCH", false},
      {"/api/pomizell/desktop-snapshot", "GET", true},
      {"/api/pomizell/avatar-age14-runtime", "GET", true},
      {"/api/onair", "GET", true},
      {"/api/onair", "POST", false},
      {"/api/pomizell/messages", "POST", true},
      {"/api/pomizell/messages", "GET", false},
      {"/api/pomizell/messages", "post", false},
      {"/api/pomizell/community", "POST", true},
      {"/api/pomizell/desktop-telemetry", "POST", true},
      {"/api/pomizell/desktop-telemetry", "X-CUSTOM", false},
      {"/api/games/pomi-dash/room", "GET", true},
      {"/api/relay/room", "GET", true},
      {"/api/relay/room", "POST", false},
      {"/api/pomizell/unknown", "GET", false},
      {"/api/pomizell/unknown", "POST", false},
  };
  for (const MethodCase& test : cases) {
    // Uses url::parse, since validate_server_url would already refuse the unknown paths. The added
    // "?q" shows that the method check looks at the path alone: the room lookups still allow GET
    // with a query their rows do not name.
    const std::optional<url::Url> url = url::parse(kOrigin + test.path + "?q");
    ASSERT_TRUE(url.has_value());
    const std::optional<HttpMethod> method = HttpMethod::parse(test.method);
    // Each method here is a well-formed token, so a false row tests the route rule and not the
    // token parser.
    ASSERT_TRUE(method.has_value()) << test.method;
    EXPECT_EQ(is_allowed_api_method(*url, *method), test.allowed)
        << test.method << " " << test.path;
  }
}

TEST(HttpMethodToken, ReadsRfc9110TokensCaseSensitively) {
  // The last entry strings together the punctuation a token may contain, plus the end points of
  // the digit and letter ranges.
  for (const char* valid : {"GET", "POST", "get", "M-SEARCH", "!#$%&'*+-.^_`|~09azAZ"}) {
    const std::optional<HttpMethod> method = HttpMethod::parse(valid);
    ASSERT_TRUE(method.has_value()) << valid;
    EXPECT_EQ(method->token(), valid);
  }
  // Case is kept and compared, so "get" is a valid method of its own and not another spelling of
  // GET.
  EXPECT_NE(*HttpMethod::parse("get"), HttpMethod::get());
  // Refused are the empty string, whitespace even at the end, delimiters such as "(" and ":", and
  // bytes outside ASCII.
  for (const char* invalid :
       {"", "GE T", "GET ", "GET\n", "G(ET", "G\"", "GET/", "\xC3\xA9", "G:T"}) {
    EXPECT_FALSE(HttpMethod::parse(invalid).has_value()) << invalid;
  }
}

}  // namespace
}  // namespace pomizell::relay
