// Test helpers: brotli streams of fixture bytes, and asset tables that own them.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.h"

namespace pomizell::assets::testing {

std::vector<uint8_t> brotli(std::string_view bytes);
std::vector<uint8_t> bytes_of(std::string_view text);

// Keeps the compressed streams alive as long as the tables built over them.
class FixtureStore {
 public:
  // A brotli stream of `contents` stored under `key`.
  FixtureStore& add(std::string key, std::string_view contents);
  // Stored bytes as they are, e.g. a corrupt stream, with the served size the table claims.
  FixtureStore& add_raw(std::string key, std::vector<uint8_t> stored, size_t served_size = 0);
  // `contents` stored as is, under a served size of its own size unless one is given.
  FixtureStore& add_as_is(std::string key, std::string_view contents,
                          std::optional<size_t> served_size = std::nullopt);

  AssetTable table(std::vector<std::string> global_digests = {},
                   std::vector<PageDigests> page_digests = {}) const;

 private:
  struct Entry {
    std::string key;
    std::vector<uint8_t> stored;
    size_t served_size;
    bool as_is = false;
  };
  std::deque<Entry> stored_;
};

}  // namespace pomizell::assets::testing
