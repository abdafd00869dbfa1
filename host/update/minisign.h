// Minisign public keys and signatures, and their verification with libsodium. Only prehashed
// signatures (Ed25519 over the BLAKE2b-512 digest of the file) are accepted. Pure functions and
// a digest object owned by one thread at a time.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "update/update_texts.h"

namespace pomizell::update {

using KeyId = std::array<uint8_t, 8>;
using Blake2bDigest = std::array<uint8_t, 64>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED"; the legacy form "Ed" signs the file itself
  KeyId key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<uint8_t, 64> global_signature{};
};

// The configured key: the Base64 form of a two-line public-key file.
Result<MinisignPublicKey> read_public_key(std::string_view base64_file);
// A signature as an update offers it: the Base64 form of the four-line signature file.
Result<MinisignSignature> read_signature(std::string_view base64_file);

// Checks the key id and the global signature over the signature and the trusted comment: whether
// the trusted comment can be believed, before the file is at hand. A legacy signature is refused.
Status verify_trusted_comment(const MinisignPublicKey& key, const MinisignSignature& signature);

// Checks the key id, the file's signature over its digest and the global signature over the
// signature and the trusted comment. A legacy signature is refused.
Status verify_signature(const MinisignPublicKey& key, const MinisignSignature& signature,
                        const Blake2bDigest& digest);

// The BLAKE2b-512 digest of a file fed in pieces.
class Blake2bHasher {
 public:
  Blake2bHasher();
  void update(std::span<const uint8_t> bytes);
  Blake2bDigest finish();

 private:
  crypto_generichash_blake2b_state state_;
};

}  // namespace pomizell::update
