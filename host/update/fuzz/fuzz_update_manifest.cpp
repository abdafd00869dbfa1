// The manifest reader never throws or crashes; what it accepts keeps every promise it makes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/update_manifest.h"
#include "update/version_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto manifest = pomizell::update::read_update_manifest(text, "linux-x86_64");
  if (!manifest) return 0;
  auto again = pomizell::config::parse_semantic_version(manifest->version_text);
  // The parsed version and the text kept beside it must agree, or the version compared and the one
  // shown could differ.
  if (!again || *again != manifest->version) std::abort();
  if (!manifest->artifact_url.starts_with("https://")) std::abort();
  if (text.size() > pomizell::update::kMaxManifestBytes) std::abort();
  // Size and NUL bytes are checked on the raw input, since the reader must refuse such a text
  // whole.
  if (text.find('\0') != std::string_view::npos) std::abort();
  return 0;
}
