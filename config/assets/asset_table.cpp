#include "assets/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace pomizell::assets {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using DecoderPtr = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

constexpr size_t kSmallestBuffer = 256;

}  // namespace

std::optional<std::vector<uint8_t>> decompress_brotli(std::span<const uint8_t> stored) {
  DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<uint8_t> out;
  out.reserve(stored.size());
  out.resize(std::max(stored.size(), kSmallestBuffer));
  size_t produced = 0;

  const uint8_t* next_in = stored.data();
  size_t available_in = stored.size();
  for (;;) {
    uint8_t* next_out = out.data() + produced;
    size_t available_out = out.size() - produced;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    produced = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::nullopt;
        out.resize(produced);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all input was given: the stream is cut off
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

AssetTable::AssetTable(std::vector<StoredAsset> entries, std::vector<std::string> global_digests,
                       std::vector<PageDigests> page_digests)
    : global_digests_(std::move(global_digests)) {
  for (auto& entry : entries) entries_.insert_or_assign(std::move(entry.key), entry.compressed);
  for (auto& page : page_digests) {
    page_digests_.insert_or_assign(std::move(page.page_key), std::move(page.digests));
  }
}

std::optional<std::vector<uint8_t>> AssetTable::get(std::string_view key) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return decompress_brotli(found->second);
}

std::vector<std::string> AssetTable::digests(std::string_view page_key) const {
  std::vector<std::string> all = global_digests_;
  const auto page = page_digests_.find(page_key);
  if (page != page_digests_.end()) all.insert(all.end(), page->second.begin(), page->second.end());
  return all;
}

std::vector<StoredAsset> AssetTable::entries() const {
  std::vector<StoredAsset> all;
  all.reserve(entries_.size());
  for (const auto& [key, compressed] : entries_) all.push_back(StoredAsset{key, compressed});
  return all;
}

bool AssetTable::contains(std::string_view key) const { return entries_.contains(key); }

}  // namespace pomizell::assets
