// Checks the table compiled into the program against the copy of the page build output that the
// build embedded (the shared output folder itself may have been rebuilt since).
#include "assets/embedded_assets.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset_server.h"

namespace pomizell::assets {
namespace {

namespace fs = std::filesystem;

fs::path page_build_dir() { return POMIZELL_EMBEDDED_PAGE_DIR; }

// A file that cannot be opened gives an empty vector rather than an error, so it shows up as a
// mismatch in the caller's comparison.
std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns the path of each regular file into a table key: assets/x.js under the root becomes
// "/assets/x.js", with forward slashes on every platform. The result is sorted because directory
// iteration has no fixed order, while the table lists its entries by key.
std::vector<std::string> build_output_keys() {
  std::vector<std::string> keys;
  const fs::path root = page_build_dir();
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      keys.push_back("/" + entry.path().lexically_relative(root).generic_string());
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Builds a source expression for a content security policy, including the single quotes that the
// policy syntax requires.
std::string sha256_source(const std::vector<uint8_t>& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  // The length includes the terminating zero: 32 digest bytes make 44 characters, so the array
  // holds 45 and converts directly to a string.
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

// Finds the page's script by the start and end of its key, as the part between them may vary. The
// first match in table order is taken; without one the result is empty, so callers check it before
// using it as a key.
std::string script_key(const AssetTable& table) {
  for (const auto& entry : table.entries()) {
    if (entry.key.starts_with("/assets/index-") && entry.key.ends_with(".js")) return entry.key;
  }
  return {};
}

TEST(EmbeddedAssets, HoldsEveryFileOfThePageBuild) {
  const AssetTable table = embedded_asset_table();
  std::vector<std::string> keys;
  for (const auto& entry : table.entries()) keys.push_back(entry.key);
  // Comparing the whole lists catches a file that was left out as well as a key that has no file.
  EXPECT_EQ(keys, build_output_keys());
  // Equal lists would also pass if a font were missing from both sides, so the fonts are checked
  // by name too.
  for (const char* font : {"/Galmuri9.ttf", "/Galmuri11.ttf", "/Galmuri14.ttf"}) {
    EXPECT_TRUE(table.contains(font)) << font;
  }
}

TEST(EmbeddedAssets, ServesTheBuiltBytesWithTheirTypes) {
  const AssetTable table = embedded_asset_table();
  for (const auto& entry : table.entries()) {
    const auto served = serve_asset(table, entry.key, "default-src 'self'");
    ASSERT_TRUE(served.has_value()) << entry.key;
    EXPECT_EQ(served->key, entry.key);
    // The leading slash is dropped because joining a folder with a path that starts with a slash
    // replaces the folder instead of extending it.
    const auto file = read_bytes(page_build_dir() / entry.key.substr(1));
    const std::vector<uint8_t> body(served->body().begin(), served->body().end());
    // With EXPECT_TRUE a mismatch prints the key instead of both byte vectors.
    EXPECT_TRUE(body == file) << entry.key;
    // A compressed entry must be strictly smaller than its file, so a file that brotli cannot
    // shrink fails here unless it is stored as is.
    if (entry.as_is) {
      EXPECT_EQ(entry.stored.size(), file.size()) << entry.key;
    } else {
      EXPECT_LT(entry.stored.size(), file.size()) << entry.key;
    }

    // The font type is the fallback: a key with none of the suffixes below is expected to be a
    // font, so a new kind of file served under another type fails until it gets its own line.
    std::string expected_type = "application/font-sfnt";
    if (entry.key.ends_with(".html")) expected_type = "text/html";
    if (entry.key.ends_with(".js")) expected_type = "text/javascript";
    if (entry.key.ends_with(".css")) expected_type = "text/css";
    EXPECT_EQ(served->content_type, expected_type) << entry.key;
  }
}

// The page, its script, its stylesheet and the font it preloads are what the first view waits for:
// they are stored as they are served, every other file compressed.
TEST(EmbeddedAssets, StoresTheFirstViewAsItIsServed) {
  const AssetTable table = embedded_asset_table();
  const std::string script = script_key(table);
  std::string style;
  for (const auto& entry : table.entries()) {
    if (entry.key.starts_with("/assets/index-") && entry.key.ends_with(".css")) style = entry.key;
  }
  // An empty name matches no entry, so without these checks a missing script or stylesheet could
  // slip through the loop below.
  ASSERT_FALSE(script.empty());
  ASSERT_FALSE(style.empty());
  const std::vector<std::string> first_view = {"/index.html", script, style, "/Galmuri14.ttf"};
  for (const auto& entry : table.entries()) {
    const bool in_first_view =
        std::find(first_view.begin(), first_view.end(), entry.key) != first_view.end();
    // Both directions are checked: a first-view file must be stored as is, and any other file must
    // not be.
    EXPECT_EQ(entry.as_is, in_first_view) << entry.key;
    EXPECT_EQ(table.stored_as_is(entry.key).has_value(), in_first_view) << entry.key;
  }
}

TEST(EmbeddedAssets, EachEntryDecodesToItsServedSize) {
  const AssetTable table = embedded_asset_table();
  for (const auto& entry : table.entries()) {
    const auto bytes = table.get(entry.key);
    ASSERT_TRUE(bytes.has_value()) << entry.key;
    EXPECT_EQ(bytes->size(), entry.served_size) << entry.key;
    // Comparing with the file on disk catches a table that agrees with itself but was made from
    // other contents.
    EXPECT_EQ(entry.served_size, fs::file_size(page_build_dir() / entry.key.substr(1)))
        << entry.key;
  }
}

TEST(EmbeddedAssets, PolicyAdmitsExactlyTheBuiltScript) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  ASSERT_GE(sodium_init(), 0);
  const AssetTable table = embedded_asset_table();
  const std::string key = script_key(table);
  ASSERT_FALSE(key.empty());
  const auto script = serve_asset(table, key, "");
  ASSERT_TRUE(script.has_value());
  // The digest is computed from the bytes actually served, which are what a browser would hash.
  const std::string digest =
      sha256_source(std::vector<uint8_t>(script->body().begin(), script->body().end()));

  // The list must hold this one digest and nothing more, as a further one would admit another
  // script.
  EXPECT_EQ(table.digests("/index.html"), std::vector<std::string>{digest});
  const auto page = serve_asset(table, "/", "default-src 'self'");
  ASSERT_TRUE(page.has_value());
  // The digests are appended to the given policy as a script-src directive, after 'self'.
  EXPECT_EQ(page->content_security_policy, "default-src 'self'; script-src 'self' " + digest);
}

}  // namespace
}  // namespace pomizell::assets
