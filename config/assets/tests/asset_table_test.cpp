/*
 * Exercises AssetTable lookups on small tables built in memory. Each test fills a FixtureStore
 * with brotli streams, raw bytes or as-is contents, takes a table from it, and checks what the
 * table's lookups and listing report. The table refers to bytes the store keeps, so the store is
 * declared first and outlives it. An entry whose bytes do not decode to exactly its served size is
 * expected to read as absent, not as partial contents.
 */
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
  // An empty file is present with no bytes, which is not the same as the absent value a missing
  // key gives.
  EXPECT_EQ(table.get("/empty.txt"), std::vector<uint8_t>{});
  EXPECT_EQ(table.get("/index.html"), table.get("/index.html"));  // nothing is used up
}

TEST(AssetTable, GetMatchesKeysExactly) {
  FixtureStore store;
  store.add("/index.html", "page");
  const AssetTable table = store.table();
  // Each key is a near miss: no leading slash, other case, an extra slash, one letter short, or
  // empty. Lookup must neither normalise a key nor match part of one.
  for (const char* key : {"index.html", "/INDEX.HTML", "/index.html/", "/index.htm", ""}) {
    EXPECT_FALSE(table.get(key).has_value()) << key;
  }
}

TEST(AssetTable, CorruptDataIsAbsent) {
  const std::string longer = std::string(5000, 'x') + "tail of a longer file";
  auto truncated = brotli(longer);
  // Half a stream starts correctly but runs out of input before its end.
  truncated.resize(truncated.size() / 2);
  auto trailing = brotli("page");
  // The stream before this byte is complete and decodes to the claimed 4 bytes, so only a check
  // that all input was used up can turn it down.
  trailing.push_back(0x00);

  FixtureStore store;
  // The claimed 25 is the length of the text itself, so the size alone gives nothing away.
  // "/nothing" claims 0 bytes and stores none, yet must be absent: even an empty file compresses
  // to a stream of at least one byte.
  store.add_raw("/garbage", bytes_of("this is not brotli at all"), 25)
      .add_raw("/truncated", truncated, longer.size())
      .add_raw("/trailing", trailing, 4)
      .add_raw("/nothing", {});
  const AssetTable table = store.table();
  for (const char* key : {"/garbage", "/truncated", "/trailing", "/nothing"}) {
    EXPECT_FALSE(table.get(key).has_value()) << key;
  }
}

TEST(AssetTable, DecodesExactlyTheServedSize) {
  const std::string page = "<!doctype html><title>포미젤</title>";
  struct SizeCase {
    size_t served_size;
    bool found;
  };
  // The page is 39 bytes in UTF-8, as its three Hangul syllables take 3 bytes each, so the cases
  // claim 39, 38, 40 and 0.
  const std::vector<SizeCase> cases = {
      {page.size(), true},
      {page.size() - 1, false},  // the stream holds more than the table says
      {page.size() + 1, false},  // the stream ends short of it
      {0, false},
  };
  for (const auto& c : cases) {
    FixtureStore store;
    store.add_raw("/index.html", brotli(page), c.served_size);
    const auto bytes = store.table().get("/index.html");
    ASSERT_EQ(bytes.has_value(), c.found) << c.served_size;
    if (bytes) {
      EXPECT_EQ(*bytes, bytes_of(page));
    }
  }
}

TEST(AssetTable, AnEntryStoredAsIsIsServedFromWhereItIsStored) {
  FixtureStore store;
  store.add_as_is("/index.html", "<!doctype html>")
      .add_as_is("/short.css", "body{}", 7)  // the table claims a byte more than it holds
      .add("/font.ttf", "glyphs");
  const AssetTable table = store.table();

  const auto page = table.stored_as_is("/index.html");
  ASSERT_TRUE(page.has_value());
  const std::vector<uint8_t> copy(page->begin(), page->end());
  EXPECT_EQ(copy, bytes_of("<!doctype html>"));
  const auto entries = table.entries();  // in key order: "/font.ttf", "/index.html", ...
  // Stops the test if the order differs, since the checks below rely on these indexes.
  ASSERT_EQ(entries[1].key, "/index.html");
  EXPECT_EQ(page->data(), entries[1].stored.data());  // no copy
  EXPECT_TRUE(entries[1].as_is);
  EXPECT_FALSE(entries[0].as_is);
  EXPECT_EQ(table.get("/index.html"), bytes_of("<!doctype html>"));

  struct Case {
    const char* key;
    bool as_is;
    bool served;
  };
  // A wrong size hides an as-is entry from both lookups, a compressed entry is reachable through
  // get alone, and an unknown key through neither.
  for (const Case& c : {Case{"/short.css", false, false}, Case{"/font.ttf", false, true},
                        Case{"/missing", false, false}}) {
    EXPECT_EQ(table.stored_as_is(c.key).has_value(), c.as_is) << c.key;
    EXPECT_EQ(table.get(c.key).has_value(), c.served) << c.key;
  }
}

TEST(AssetTable, DigestsAreGlobalThenThePagesOwn) {
  FixtureStore store;
  store.add("/index.html", "page").add("/other.html", "other");
  const AssetTable table =
      store.table({"'sha256-global'"}, {{"/index.html", {}}, {"/other.html", {"'sha256-own'"}}});

  // A page with an empty list and a page that is not listed both get the global digests alone.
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
    // Decoding the listed bytes directly must give what get returns, which ties the listing to the
    // lookup.
    EXPECT_EQ(decompress_brotli(entry.stored, entry.served_size), table.get(entry.key));
  }
  // Keys were added as b, a, c but come back sorted by character: "/a.js" precedes "/assets/c.js"
  // because '.' sorts before 's'.
  EXPECT_EQ(keys, (std::vector<std::string>{"/a.js", "/assets/c.js", "/b.css"}));
  EXPECT_EQ(table.size(), 3u);
}

}  // namespace
}  // namespace pomizell::assets
