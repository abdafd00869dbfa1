// The page's files as stored in the program, keyed by their path below the page build output (with
// a leading "/"): brotli streams, except the first view's files, which are stored as they are
// served, plus the script digests the content security policy admits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pomizell::assets {

// One file as the program stores it. The bytes are not owned: they live in the program's image
// (or, in tests, in storage that outlives the table).
struct StoredAsset {
  std::string key;
  std::span<const uint8_t> stored;
  size_t served_size = 0;  // the file's size once decompressed
  // Stored as it is served, not compressed: the page and the files it names itself, which the
  // first view waits for, are served straight from the program's image.
  bool as_is = false;
};

struct PageDigests {
  std::string page_key;
  std::vector<std::string> digests;
};

class AssetTable {
 public:
  AssetTable() = default;
  AssetTable(std::vector<StoredAsset> entries, std::vector<std::string> global_digests,
             std::vector<PageDigests> page_digests);

  // The decompressed bytes of the entry, decompressed anew on every call straight into a buffer of
  // the served size; absent when the key is not in the table or its data is not one complete
  // brotli stream of exactly that size. An entry stored as is gives a copy of its bytes.
  std::optional<std::vector<uint8_t>> get(std::string_view key) const;

  // The bytes of an entry stored as is, where they are stored (no copy); absent for any other key
  // and for an entry whose stored size is not its served size.
  std::optional<std::span<const uint8_t>> stored_as_is(std::string_view key) const;

  // The global digests followed by the page's own, each in the policy's hash-source form.
  std::vector<std::string> digests(std::string_view page_key) const;

  // Every entry in key order, with its stored bytes, served size and form.
  std::vector<StoredAsset> entries() const;

  bool contains(std::string_view key) const;
  size_t size() const { return entries_.size(); }

 private:
  struct Stored {
    std::span<const uint8_t> bytes;
    size_t served_size;
    bool as_is;
  };
  std::map<std::string, Stored, std::less<>> entries_;
  std::vector<std::string> global_digests_;
  std::map<std::string, std::vector<std::string>, std::less<>> page_digests_;
};

// One brotli stream to its `served_size` bytes, decoded in one pass into a buffer of that size.
// Absent when the data is corrupt, truncated, followed by stray bytes or of another size.
std::optional<std::vector<uint8_t>> decompress_brotli(std::span<const uint8_t> stored,
                                                      size_t served_size);

}  // namespace pomizell::assets
