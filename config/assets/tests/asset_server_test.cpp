/*
 * Tests serving from small fixture tables: which entry answers a path, its type and size, whether
 * its bytes are decoded or used in place, and the policy header. page_store builds the entries
 * that several tests share, and page_table makes a table of them. Since a table holds spans and
 * not the bytes themselves, the tests keep the store in a named local for as long as they use a
 * table or an answer.
 */
#include "assets/asset_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brotli_fixture.h"

namespace pomizell::assets {
namespace {

using testing::bytes_of;
using testing::FixtureStore;

const std::string kPage = "<!doctype html><html lang=\"ko\"><title>포미젤</title></html>";
const std::string kScript = "console.log('포미');";
const std::string kStyle = "body{margin:0}";
// The explicit length of 6 is needed because the text starts with a zero byte, at which a plain C
// string would end. The first four bytes are a signature that sniffed_type knows, and the whole
// font has 3006 bytes.
const std::string kFont = std::string("\x00\x01\x00\x00\x00\x0b", 6) + std::string(3000, '\x7f');
const std::string kAbout = "<p>about</p>";
const std::string kGuide = "<p>guide</p>";
const std::string kKorean = ".pomi{}";
// Digests are plain text to the serving code, so this one need not match kScript; the tests only
// look for it in the header.
const std::string kDigest = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";

// "/about.html" and "/guide/index.html" can be reached through the second and third candidate of
// "/about" and "/guide". "/broken.js" is present in the table but cannot be decoded, which is a
// different case from a missing key.
FixtureStore page_store() {
  FixtureStore store;
  store.add("/index.html", kPage)
      .add("/assets/index-C1.js", kScript)
      .add("/assets/index-C1.css", kStyle)
      .add("/assets/포미.css", kKorean)
      .add("/Galmuri9.ttf", kFont)
      .add("/about.html", kAbout)
      .add("/guide/index.html", kGuide)
      .add_raw("/broken.js", bytes_of("not a brotli stream"));
  return store;
}

// The page's own digest list is empty, so the policy header of an HTML answer gets kDigest as its
// only digest.
AssetTable page_table(const FixtureStore& store) {
  return store.table({kDigest}, {{"/index.html", {}}});
}

// The key is that of the entry expected to answer, which often differs from the request, and the
// size is that of the served body, not of the compressed data.
struct ServeCase {
  std::string request;
  std::string key;
  std::string type;
  size_t size;
};

// The cases cover all four candidates. "/index" is found with ".html" added, "/guide" with
// "/index.html" added, and "/memo" misses three times before the page answers.
// "/assets%2Findex-C1.js" finds the script because decoding comes before splitting.
TEST(ServeAsset, FollowsThePathRules) {
  const FixtureStore store = page_store();
  const AssetTable table = page_table(store);
  const std::vector<ServeCase> cases = {
      {"/", "/index.html", "text/html", kPage.size()},
      {"", "/index.html", "text/html", kPage.size()},
      {"/index.html", "/index.html", "text/html", kPage.size()},
      {"/index.html/", "/index.html", "text/html", kPage.size()},
      {"/index", "/index.html", "text/html", kPage.size()},
      {"/memo", "/index.html", "text/html", kPage.size()},
      {"/sticky/a1", "/index.html", "text/html", kPage.size()},
      {"/assets/missing.js", "/index.html", "text/html", kPage.size()},
      {"/assets/index-C1.js", "/assets/index-C1.js", "text/javascript", kScript.size()},
      {"/assets/index-C1.css", "/assets/index-C1.css", "text/css", kStyle.size()},
      {"/Galmuri9.ttf", "/Galmuri9.ttf", "application/font-sfnt", kFont.size()},
      {"/Galmuri9.ttf/", "/Galmuri9.ttf", "application/font-sfnt", kFont.size()},
      {"//Galmuri9.ttf", "/Galmuri9.ttf", "application/font-sfnt", kFont.size()},
      {"/about", "/about.html", "text/html", kAbout.size()},
      {"/about/", "/about.html", "text/html", kAbout.size()},
      {"/guide", "/guide/index.html", "text/html", kGuide.size()},
      {"/./assets/./index-C1.js", "/assets/index-C1.js", "text/javascript", kScript.size()},
      {"/assets\\index-C1.js", "/assets/index-C1.js", "text/javascript", kScript.size()},
      {"\\assets\\index-C1.css", "/assets/index-C1.css", "text/css", kStyle.size()},
      {"/assets/%ED%8F%AC%EB%AF%B8.css", "/assets/포미.css", "text/css", kKorean.size()},
      {"/assets%2Findex-C1.js", "/assets/index-C1.js", "text/javascript", kScript.size()},
      // ".." is never resolved: these name no entry and fall back to the page.
      {"/assets/../Galmuri9.ttf", "/index.html", "text/html", kPage.size()},
      {"/../Galmuri9.ttf", "/index.html", "text/html", kPage.size()},
      {"/assets/%2e%2e/Galmuri9.ttf", "/index.html", "text/html", kPage.size()},
      {"/assets\\..\\Galmuri9.ttf", "/index.html", "text/html", kPage.size()},
      // A corrupt entry counts as not found.
      {"/broken.js", "/index.html", "text/html", kPage.size()},
  };
  for (const auto& c : cases) {
    const auto served = serve_asset(table, c.request, "default-src 'self'");
    // This has to be an ASSERT: the lines below dereference the answer, which must not happen when
    // it is absent.
    ASSERT_TRUE(served.has_value()) << c.request;
    EXPECT_EQ(served->key, c.key) << c.request;
    EXPECT_EQ(served->content_type, c.type) << c.request;
    EXPECT_EQ(served->body().size(), c.size) << c.request;
    // The header is expected exactly when the type is HTML, so "/about.html" carries one as well
    // as the main page.
    EXPECT_EQ(served->content_security_policy.has_value(), c.type == "text/html") << c.request;
  }
}

TEST(ServeAsset, ServesTheStoredBytesUnchanged) {
  const FixtureStore store = page_store();
  const auto served = serve_asset(page_table(store), "/Galmuri9.ttf", "");
  ASSERT_TRUE(served.has_value());
  // Comparing the bytes member instead of body() also shows that the font was decoded into the
  // answer; for an entry stored as is that member would be empty.
  EXPECT_EQ(served->bytes, bytes_of(kFont));
}

// Mixes entries stored as is with a compressed one and a corrupt one, to show that
// serves_as_stored and serve_asset agree on the path rules. "/memo" counts as stored because its
// fourth candidate, the page, is the first one the table holds.
TEST(ServeAsset, TheFirstViewStoredAsIsIsServedWithoutADecode) {
  FixtureStore store;
  store.add_as_is("/index.html", kPage)
      .add_as_is("/assets/index-C1.js", kScript)
      .add("/Galmuri9.ttf", kFont)
      .add_raw("/broken.js", bytes_of("not a brotli stream"));
  const AssetTable table = page_table(store);

  struct Case {
    const char* request;
    bool as_stored;
    const char* key;
  };
  for (const Case& c : {Case{"/", true, "/index.html"}, Case{"/memo", true, "/index.html"},
                        Case{"/assets/index-C1.js", true, "/assets/index-C1.js"},
                        Case{"/Galmuri9.ttf", false, "/Galmuri9.ttf"},
                        // a compressed entry that does not decode still falls back to the page
                        Case{"/broken.js", false, "/index.html"}}) {
    // For "/broken.js" the two calls end at different entries. serves_as_stored stops at the
    // corrupt entry, which exists but is not stored as is, while serve_asset fails to decode it
    // and goes on to the page.
    EXPECT_EQ(serves_as_stored(table, c.request), c.as_stored) << c.request;
    const auto served = serve_asset(table, c.request, "default-src 'self'");
    ASSERT_TRUE(served.has_value()) << c.request;
    EXPECT_EQ(served->key, c.key) << c.request;
  }

  const auto page = serve_asset(table, "/", "default-src 'self'");
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->bytes.empty());
  // Equal pointers prove that the body is the stored data itself; equal contents alone would also
  // hold for a copy.
  EXPECT_EQ(page->body().data(), table.stored_as_is("/index.html")->data());
  EXPECT_EQ(std::vector<uint8_t>(page->body().begin(), page->body().end()), bytes_of(kPage));
  EXPECT_EQ(page->content_type, "text/html");
  EXPECT_TRUE(page->content_security_policy.has_value());
}

// Covers both ways to get no answer: none of the candidates is in the table, or the only one
// present does not decode. For "/" the corrupt page is tried twice, as first and as last
// candidate, and fails both times.
TEST(ServeAsset, NotFoundWhenNoCandidateAnswers) {
  FixtureStore without_page;
  without_page.add("/assets/index-C1.js", kScript);
  EXPECT_FALSE(serve_asset(without_page.table(), "/memo", "").has_value());

  FixtureStore broken_page;
  broken_page.add_raw("/index.html", bytes_of("corrupt"));
  EXPECT_FALSE(serve_asset(broken_page.table(), "/", "").has_value());
}

TEST(ServeAsset, PageHeaderKeepsTheSixDirectivesAndAddsScriptSrc) {
  const std::vector<std::string> configured = {
      "default-src 'self'",
      "img-src 'self' asset: http://asset.localhost data: https://orilune.example",
      "media-src 'self' asset: http://asset.localhost blob: https://orilune.example",
      "style-src 'self' 'unsafe-inline'",
      "connect-src ipc: http://ipc.localhost",
      "font-src 'self' data:",
  };
  std::string policy;
  for (const auto& directive : configured) policy += (policy.empty() ? "" : "; ") + directive;

  const FixtureStore store = page_store();
  const auto served = serve_asset(page_table(store), "/", policy);
  ASSERT_TRUE(served.has_value());
  ASSERT_TRUE(served->content_security_policy.has_value());

  std::vector<std::string> directives;
  const std::string& header = *served->content_security_policy;
  // Splits the header at "; ". After the last directive the end is clamped to the header's size,
  // so start becomes size + 2 and the loop stops. A separator left at the end of the header would
  // show up as an extra empty directive and fail the comparison.
  for (size_t start = 0; start <= header.size();) {
    const size_t end = std::min(header.find("; ", start), header.size());
    directives.push_back(header.substr(start, end - start));
    start = end + 2;
  }
  // The configured policy has no script-src, so the new directive is expected last, with the
  // others unchanged and in their order.
  std::vector<std::string> expected = configured;
  expected.push_back("script-src 'self' " + kDigest);
  EXPECT_EQ(directives, expected);
}

struct PolicyCase {
  std::string policy;
  std::string header;
};

// The trailing ";" in the second case leaves an empty directive that is dropped, so no double
// separator appears. In the third case script-src keeps its place and "'self'" is not repeated,
// because it is already there. The last case shows that a longer name with the same beginning is
// left alone and a separate script-src is added.
TEST(PolicyWithScripts, AddsOrExtendsScriptSrc) {
  const std::vector<std::string> digests = {"'sha256-a'", "'sha256-b'"};
  const std::vector<PolicyCase> cases = {
      {"", "script-src 'self' 'sha256-a' 'sha256-b'"},
      {"default-src 'self';", "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'"},
      {"script-src 'self'; font-src data:",
       "script-src 'self' 'sha256-a' 'sha256-b'; font-src data:"},
      {"script-src-elem 'none'", "script-src-elem 'none'; script-src 'self' 'sha256-a' 'sha256-b'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(policy_with_scripts(c.policy, digests), c.header) << c.policy;
}

// The ".ttf" ending has no say in the type. The same key gives the font type or the generic one
// depending on its first bytes, and empty data matches no signature because the length is compared
// first.
TEST(ContentType, SniffsWhatTheExtensionDoesNotName) {
  const std::vector<uint8_t> truetype = {0x00, 0x01, 0x00, 0x00, 0x00, 0x0b};
  EXPECT_EQ(content_type_for("/a.ttf", truetype), "application/font-sfnt");
  EXPECT_EQ(content_type_for("/a.ttf", bytes_of("OTTO....")), "application/font-sfnt");
  EXPECT_EQ(content_type_for("/a.ttf", bytes_of("true....")), "application/font-sfnt");
  EXPECT_EQ(content_type_for("/a.bin", bytes_of("\x00\x01")), "application/octet-stream");
  EXPECT_EQ(content_type_for("/a.ttf", {}), "application/octet-stream");
}

}  // namespace
}  // namespace pomizell::assets
