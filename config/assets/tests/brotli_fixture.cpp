/*
 * Makes the stored bytes and the asset tables that the tests run against. The add methods collect
 * contents in one list, compressed or as they are, and table builds entries that refer to the
 * buffers in that list.
 */
#include "brotli_fixture.h"

#include <brotli/encode.h>

namespace pomizell::assets::testing {

std::vector<uint8_t> brotli(std::string_view bytes) {
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
  std::vector<uint8_t> out(size);
  // size goes in as the capacity of out and comes back as the number of bytes written, so out can
  // be cut to the stream's length.
  const bool ok = BrotliEncoderCompress(
      BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
      reinterpret_cast<const uint8_t*>(bytes.data()), &size, out.data());
  // A failed encode gives an empty vector, which is not a valid brotli stream.
  out.resize(ok ? size : 0);
  return out;
}

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

FixtureStore& FixtureStore::add(std::string key, std::string_view contents) {
  return add_raw(std::move(key), brotli(contents), contents.size());
}

FixtureStore& FixtureStore::add_raw(std::string key, std::vector<uint8_t> stored,
                                    size_t served_size) {
  stored_.push_back(Entry{std::move(key), std::move(stored), served_size, false});
  return *this;
}

FixtureStore& FixtureStore::add_as_is(std::string key, std::string_view contents,
                                      std::optional<size_t> served_size) {
  // value_or keeps an explicit size of 0 apart from an omitted one.
  stored_.push_back(
      Entry{std::move(key), bytes_of(contents), served_size.value_or(contents.size()), true});
  return *this;
}

AssetTable FixtureStore::table(std::vector<std::string> global_digests,
                               std::vector<PageDigests> page_digests) const {
  std::vector<StoredAsset> entries;
  // Iterates by reference so that the entries point into the store; a copy made by the loop would
  // be gone after each step. Later adds do not move existing entries, because push_back on a deque
  // leaves its elements in place.
  for (const auto& entry : stored_) {
    entries.push_back(StoredAsset{entry.key, entry.stored, entry.served_size, entry.as_is});
  }
  return AssetTable(std::move(entries), std::move(global_digests), std::move(page_digests));
}

}  // namespace pomizell::assets::testing
