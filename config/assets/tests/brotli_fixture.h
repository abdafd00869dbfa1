// Test helpers: brotli streams of fixture bytes, and asset tables that own them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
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
  // Stored bytes as they are, e.g. a corrupt stream.
  FixtureStore& add_raw(std::string key, std::vector<uint8_t> stored);

  AssetTable table(std::vector<std::string> global_digests = {},
                   std::vector<PageDigests> page_digests = {}) const;

 private:
  std::deque<std::pair<std::string, std::vector<uint8_t>>> stored_;
};

}  // namespace pomizell::assets::testing
