// validate_server_url is total: any text gives the parsed URL or one of its two texts, and an
// accepted URL is accepted again from its own href.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "relay/server_allowlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pomizell::relay;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pomizell::Result<pomizell::url::Url> result = validate_server_url(text);
  if (!result.ok()) {
    if (result.error() != kInvalidUrlText && result.error() != kRefusedUrlText) std::abort();
    return 0;
  }
  const pomizell::Result<pomizell::url::Url> again = validate_server_url(result->href());
  if (!again.ok() || again->href() != result->href()) std::abort();
  (void)is_allowed_api_method(*result, HttpMethod::get());
  return 0;
}
