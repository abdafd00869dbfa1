#include "assets/asset_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brotli_fixture.h"

namespace pomizell::assets {
namespace {

using testing::brotli;
using testing::bytes_of;
using testing::FixtureStore;

TEST(AssetTable, GetDecompressesEachEntry) {
  std::string large;
  for (int i = 0; i < 200000; ++i) large += static_cast<char>('a' + i % 7);  // compresses > 100x
  FixtureStore store;
  store.add("/index.html", "<!doctype html>").add("/big.txt", large).add("/empty.txt", "");
  const AssetTable table = store.table();

  EXPECT_EQ(table.get("/index.html"), bytes_of("<!doctype html>"));
  EXPECT_EQ(table.get("/big.txt"), bytes_of(large));
  EXPECT_EQ(table.get("/empty.txt"), std::vector<uint8_t>{});
  EXPECT_EQ(table.get("/index.html"), table.get("/index.html"));  // nothing is used up
}

TEST(AssetTable, GetMatchesKeysExactly) {
  FixtureStore store;
  store.add("/index.html", "page");
  const AssetTable table = store.table();
  for (const char* key : {"index.html", "/INDEX.HTML", "/index.html/", "/index.htm", ""}) {
    EXPECT_FALSE(table.get(key).has_value()) << key;
  }
}

TEST(AssetTable, CorruptDataIsAbsent) {
  auto truncated = brotli(std::string(5000, 'x') + "tail of a longer file");
  truncated.resize(truncated.size() / 2);
  auto trailing = brotli("page");
  trailing.push_back(0x00);

  FixtureStore store;
  store.add_raw("/garbage", bytes_of("this is not brotli at all"))
      .add_raw("/truncated", truncated)
      .add_raw("/trailing", trailing)
      .add_raw("/nothing", {});
  const AssetTable table = store.table();
  for (const char* key : {"/garbage", "/truncated", "/trailing", "/nothing"}) {
    EXPECT_FALSE(table.get(key).has_value()) << key;
  }
}

TEST(AssetTable, DigestsAreGlobalThenThePagesOwn) {
  FixtureStore store;
  store.add("/index.html", "page").add("/other.html", "other");
  const AssetTable table =
      store.table({"'sha256-global'"}, {{"/index.html", {}}, {"/other.html", {"'sha256-own'"}}});

  EXPECT_EQ(table.digests("/index.html"), std::vector<std::string>{"'sha256-global'"});
  EXPECT_EQ(table.digests("/other.html"),
            (std::vector<std::string>{"'sha256-global'", "'sha256-own'"}));
  EXPECT_EQ(table.digests("/unknown.html"), std::vector<std::string>{"'sha256-global'"});
}

TEST(AssetTable, EntriesListEveryKeyInOrderWithItsStoredBytes) {
  FixtureStore store;
  store.add("/b.css", "b").add("/a.js", "a").add("/assets/c.js", "c");
  const AssetTable table = store.table();

  std::vector<std::string> keys;
  for (const auto& entry : table.entries()) {
    keys.push_back(entry.key);
    EXPECT_EQ(decompress_brotli(entry.compressed), table.get(entry.key));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"/a.js", "/assets/c.js", "/b.css"}));
  EXPECT_EQ(table.size(), 3u);
}

}  // namespace
}  // namespace pomizell::assets
