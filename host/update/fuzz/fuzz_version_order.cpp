// The order of versions is a total order over whatever parses: each version equals itself, the
// order turns round when the sides do, it is transitive, and a version's text reads back as it.
// The input holds three version texts, one per line.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "update/version_order.h"

namespace {

using pomizell::config::SemanticVersion;
using pomizell::update::compare_versions;

std::optional<SemanticVersion> next_version(std::string_view& text) {
  size_t newline = text.find('\n');
  std::string_view line = text.substr(0, newline);
  text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  return pomizell::config::parse_semantic_version(line);
}

std::strong_ordering reversed(std::strong_ordering order) { return 0 <=> order; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto a = next_version(text);
  auto b = next_version(text);
  auto c = next_version(text);
  for (const auto& v : {a, b, c}) {
    if (!v) continue;
    if (compare_versions(*v, *v) != 0) std::abort();
    auto again = pomizell::config::parse_semantic_version(pomizell::update::version_text(*v));
    if (!again || compare_versions(*again, *v) != 0) std::abort();
  }
  if (!a || !b) return 0;
  if (compare_versions(*a, *b) != reversed(compare_versions(*b, *a))) std::abort();
  if (!c) return 0;
  if (compare_versions(*a, *b) <= 0 && compare_versions(*b, *c) <= 0 &&
      compare_versions(*a, *c) > 0) {
    std::abort();
  }
  return 0;
}
