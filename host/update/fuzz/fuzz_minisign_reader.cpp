// The minisign readers never throw or crash, whatever the file: the input is the file itself, put
// into Base64 as the configuration and the manifest carry it. A signature that reads has a
// one-line trusted comment, and the signed version and platform read from it are among its
// fields.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/minisign.h"
#include "update/update_manifest.h"

namespace {

std::string base64(const uint8_t* data, size_t size) {
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = base64(data, size);
  (void)pomizell::update::read_public_key(file);
  auto signature = pomizell::update::read_signature(file);
  if (!signature) return 0;
  const std::string& comment = signature->trusted_comment;
  if (comment.find('\n') != std::string::npos) std::abort();
  for (std::string_view name :
       {pomizell::update::kSignedVersionField, pomizell::update::kSignedPlatformField}) {
    auto value = pomizell::update::read_signed_field(comment, name);
    if (value &&
        (value->empty() || comment.find(std::string(name) + ":" + *value) == std::string::npos)) {
      std::abort();
    }
  }
  // A signature made by no key verifies against none.
  pomizell::update::MinisignPublicKey key;
  key.key_id = signature->key_id;
  if (pomizell::update::verify_trusted_comment(key, *signature)) std::abort();
  return 0;
}
