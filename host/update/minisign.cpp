/*
 * Reads minisign public keys and signatures and verifies them with libsodium's Ed25519 functions.
 * The readers undo an outer Base64 layer around the whole file, split it into lines, and decode
 * the inner Base64 lines into fixed-size fields. Verification then checks the trusted comment
 * first and the file's BLAKE2b digest second; the hasher builds such a digest piece by piece.
 */
#include "update/minisign.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace pomizell::update {
namespace {

constexpr size_t kMaxFileText = 4096;
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::vector<uint8_t>> decode_base64(std::string_view text) {
  if (text.empty() || text.size() > kMaxFileText) return std::nullopt;
  std::vector<uint8_t> bytes(text.size());
  size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character without failing, so the
  // end is compared too: "AAAA" followed by a line feed stops after 4 of 5 characters and is
  // refused. The output is shorter than the text, so a buffer of the text's size suffices.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The lines of a file whose every line ends with a line feed (a carriage return before it is
// tolerated).
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // A last line without a line feed is kept, and a final line feed adds no empty line: "a\nb"
    // and "a\nb\n" both give two lines.
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return lines;
}

// A view into `bytes`, which must outlive it and every line cut from it.
std::string_view as_text(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Result<MinisignPublicKey> read_public_key(std::string_view base64_file) {
  auto file = decode_base64(base64_file);
  if (!file) return fail(std::string(kBadPublicKeyText));
  std::vector<std::string_view> lines = lines_of(as_text(*file));
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return fail(std::string(kBadPublicKeyText));
  }
  auto key_line = decode_base64(lines[1]);
  // The 42 bytes are the 2 letters "Ed", 8 of key id and 32 of key.
  if (!key_line || key_line->size() != 42 || (*key_line)[0] != 'E' || (*key_line)[1] != 'd') {
    return fail(std::string(kBadPublicKeyText));
  }
  MinisignPublicKey key;
  std::copy_n(key_line->begin() + 2, 8, key.key_id.begin());
  std::copy_n(key_line->begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignSignature> read_signature(std::string_view base64_file) {
  // An absent signature gets its own message, apart from one that cannot be read.
  if (base64_file.empty()) return fail(std::string(kUnsignedUpdateText));
  auto file = decode_base64(base64_file);
  if (!file) return fail(std::string(kBadSignatureText));
  std::vector<std::string_view> lines = lines_of(as_text(*file));
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return fail(std::string(kBadSignatureText));
  }
  auto signature_line = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  // The 74 bytes are 2 letters, 8 of key id and 64 of signature; the global signature is 64 bytes
  // alone.
  if (!signature_line || signature_line->size() != 74 || !global || global->size() != 64) {
    return fail(std::string(kBadSignatureText));
  }
  const uint8_t* bytes = signature_line->data();
  if (bytes[0] != 'E' || (bytes[1] != 'D' && bytes[1] != 'd')) {
    return fail(std::string(kBadSignatureText));
  }
  MinisignSignature signature;
  // "ED" signs the file's BLAKE2b digest, "Ed" the file itself. Both are read here, so that
  // verification can refuse the second with a message of its own.
  signature.prehashed = bytes[1] == 'D';
  std::copy_n(bytes + 2, 8, signature.key_id.begin());
  std::copy_n(bytes + 10, 64, signature.signature.begin());
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  std::copy_n(global->begin(), 64, signature.global_signature.begin());
  return signature;
}

// The global signature covers the 64 signature bytes followed by the comment without its prefix,
// which ties the comment to this one signature. The key ids are compared first only to name a
// wrong key; the id proves nothing by itself.
Status verify_trusted_comment(const MinisignPublicKey& key, const MinisignSignature& signature) {
  if (!sodium_ready()) return fail(std::string(kBadSignatureText));
  if (!signature.prehashed) return fail(std::string(kLegacySignatureText));
  if (signature.key_id != key.key_id) return fail(std::string(kWrongKeyText));
  std::vector<uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(),
                                  signed_comment.size(), key.key.data()) != 0) {
    return fail(std::string(kBadSignatureText));
  }
  return {};
}

Status verify_signature(const MinisignPublicKey& key, const MinisignSignature& signature,
                        const Blake2bDigest& digest) {
  // This call also makes sure that libsodium is ready and that the signature is of the prehashed
  // kind, both of which the digest check below relies on.
  if (Status comment = verify_trusted_comment(key, signature); !comment) return comment;
  if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                  key.key.data()) != 0) {
    return fail(std::string(kBadSignatureText));
  }
  return {};
}

Blake2bHasher::Blake2bHasher() {
  (void)sodium_ready();
  crypto_generichash_blake2b_init(&state_, nullptr, 0, 64);
}

void Blake2bHasher::update(std::span<const uint8_t> bytes) {
  crypto_generichash_blake2b_update(&state_, bytes.data(), bytes.size());
}

// Finalising uses up the state, so one hasher gives one digest.
Blake2bDigest Blake2bHasher::finish() {
  Blake2bDigest digest{};
  crypto_generichash_blake2b_final(&state_, digest.data(), digest.size());
  return digest;
}

}  // namespace pomizell::update
