/*
 * Keeps the assets by key and hands out their bytes, either as a view of the stored data or as a
 * new vector. The constructor moves keys and digests into ordered maps, while the byte spans still
 * refer to storage owned elsewhere, which must outlive the table. Lookups change nothing and cache
 * nothing, so repeated calls of get for a compressed entry repeat the whole decode in
 * decompress_brotli.
 */
#include "assets/asset_table.h"

#include <brotli/decode.h>

#include <memory>
#include <utility>

namespace pomizell::assets {
namespace {

// Lets the unique_ptr free the decoder on each return path of decompress_brotli, the failing ones
// included.
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using DecoderPtr = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::optional<std::vector<uint8_t>> decompress_brotli(std::span<const uint8_t> stored,
                                                      size_t served_size) {
  DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<uint8_t> out(served_size);
  const uint8_t* next_in = stored.data();
  size_t available_in = stored.size();
  uint8_t* next_out = out.data();
  size_t available_out = out.size();
  // One call with the whole stream and the whole buffer: anything but a complete stream that
  // fills the buffer exactly (more output wanted, more input wanted, an error) is not the file.
  const BrotliDecoderResult result = BrotliDecoderDecompressStream(
      decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
  // The result code alone is not enough: it is also a success when bytes follow the finished
  // stream (available_in is left over) or when the stream is shorter than served_size
  // (available_out is left over).
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || available_out != 0) {
    return std::nullopt;
  }
  return out;
}

AssetTable::AssetTable(std::vector<StoredAsset> entries, std::vector<std::string> global_digests,
                       std::vector<PageDigests> page_digests)
    : global_digests_(std::move(global_digests)) {
  for (auto& entry : entries) {
    // When a key occurs twice in the list, the later entry replaces the earlier one.
    entries_.insert_or_assign(std::move(entry.key),
                              Stored{entry.stored, entry.served_size, entry.as_is});
  }
  for (auto& page : page_digests) {
    page_digests_.insert_or_assign(std::move(page.page_key), std::move(page.digests));
  }
}

std::optional<std::vector<uint8_t>> AssetTable::get(std::string_view key) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  if (found->second.as_is) {
    // Going through stored_as_is applies its size check here too, so an entry whose sizes differ
    // is absent from both calls.
    auto bytes = stored_as_is(key);
    if (!bytes) return std::nullopt;
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
  }
  return decompress_brotli(found->second.bytes, found->second.served_size);
}

std::optional<std::span<const uint8_t>> AssetTable::stored_as_is(std::string_view key) const {
  const auto found = entries_.find(key);
  if (found == entries_.end() || !found->second.as_is) return std::nullopt;
  if (found->second.bytes.size() != found->second.served_size) return std::nullopt;
  return found->second.bytes;
}

std::vector<std::string> AssetTable::digests(std::string_view page_key) const {
  std::vector<std::string> all = global_digests_;
  // A page without digests of its own is no error; it gets the global ones alone.
  const auto page = page_digests_.find(page_key);
  if (page != page_digests_.end()) all.insert(all.end(), page->second.begin(), page->second.end());
  return all;
}

std::vector<StoredAsset> AssetTable::entries() const {
  std::vector<StoredAsset> all;
  all.reserve(entries_.size());
  for (const auto& [key, stored] : entries_) {
    all.push_back(StoredAsset{key, stored.bytes, stored.served_size, stored.as_is});
  }
  return all;
}

bool AssetTable::contains(std::string_view key) const { return entries_.contains(key); }

}  // namespace pomizell::assets
