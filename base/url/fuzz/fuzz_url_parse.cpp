// The URL parser never crashes, and a parsed URL's href parses to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<pomizell::url::Url> url = pomizell::url::parse(text);
  if (!url) return 0;
  const std::string href = url->href();
  const std::optional<pomizell::url::Url> again = pomizell::url::parse(href);
  if (!again || again->href() != href) std::abort();
  return 0;
}
