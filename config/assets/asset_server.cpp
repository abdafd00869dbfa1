/*
 * Answers a request path from an asset table with a body, a content type and, for HTML, a policy
 * header. serve_asset walks the keys of candidate_keys in order, prefers bytes stored as is over a
 * decoded copy and moves on to the next key when it gets neither, so an entry that fails to decode
 * is passed over like a missing one. The type follows from the key that answered, not from the
 * requested path, and decides whether policy_with_scripts runs.
 */
#include "assets/asset_server.h"

#include <algorithm>
#include <array>
#include <utility>

#include "assets/asset_path.h"

namespace pomizell::assets {
namespace {

constexpr std::string_view kHtmlType = "text/html";

bool starts_with_bytes(std::span<const uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin(),
                    [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; });
}

std::string sniffed_type(std::span<const uint8_t> bytes) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes. Built from a plain C string, the first signature would end
  // at its leading zero, be empty and match every input.
  constexpr std::array kSfntSignatures = {"\x00\x01\x00\x00"sv, "true"sv, "OTTO"sv};
  for (const auto signature : kSfntSignatures) {
    if (starts_with_bytes(bytes, signature)) return "application/font-sfnt";
  }
  return "application/octet-stream";
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> split_directives(std::string_view policy) {
  std::vector<std::string_view> directives;
  size_t start = 0;
  while (start <= policy.size()) {
    // Without a further ";" the find gives npos, which is clamped to the size; start then becomes
    // size + 1 and the loop ends.
    const size_t end = std::min(policy.find(';', start), policy.size());
    const auto directive = trim(policy.substr(start, end - start));
    if (!directive.empty()) directives.push_back(directive);
    start = end + 1;
  }
  return directives;
}

// The name must be followed by a blank or the end, so "script-src-elem" does not count as
// script-src.
bool is_script_src(std::string_view directive) {
  constexpr std::string_view kName = "script-src";
  return directive.starts_with(kName) &&
         (directive.size() == kName.size() || directive[kName.size()] == ' ' ||
          directive[kName.size()] == '\t');
}

std::string extended_script_src(std::string directive, const std::vector<std::string>& sources) {
  for (const auto& source : sources) {
    if (directive.find(source) == std::string::npos) directive += " " + source;
  }
  return directive;
}

}  // namespace

std::string content_type_for(std::string_view key, std::span<const uint8_t> bytes) {
  if (key.ends_with(".html")) return std::string(kHtmlType);
  if (key.ends_with(".js")) return "text/javascript";
  if (key.ends_with(".css")) return "text/css";
  return sniffed_type(bytes);
}

std::string policy_with_scripts(std::string_view policy, const std::vector<std::string>& digests) {
  std::vector<std::string> sources{"'self'"};
  sources.insert(sources.end(), digests.begin(), digests.end());

  std::string header;
  bool extended = false;
  for (const auto directive : split_directives(policy)) {
    if (!header.empty()) header += "; ";
    // Only the first script-src is extended. A repeated one is copied unchanged, as browsers
    // ignore a directive that occurs again.
    if (is_script_src(directive) && !extended) {
      header += extended_script_src(std::string(directive), sources);
      extended = true;
    } else {
      header += directive;
    }
  }
  if (!extended) {
    if (!header.empty()) header += "; ";
    header += extended_script_src("script-src", sources);
  }
  return header;
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       std::string_view policy) {
  for (auto& key : candidate_keys(request_path)) {
    ServedAsset served;
    if (auto stored = table.stored_as_is(key)) {
      served.stored = *stored;
    } else if (auto bytes = table.get(key)) {
      served.bytes = std::move(*bytes);
    } else {
      continue;
    }
    served.key = std::move(key);
    // The key has been moved from by now, so everything below reads served.key.
    served.content_type = content_type_for(served.key, served.body());
    if (served.content_type == kHtmlType) {
      served.content_security_policy = policy_with_scripts(policy, table.digests(served.key));
    }
    return served;
  }
  return std::nullopt;
}

bool serves_as_stored(const AssetTable& table, std::string_view request_path) {
  for (const auto& key : candidate_keys(request_path)) {
    // The first key present decides, without trying to decode it. A compressed entry gives false
    // even if serve_asset would fail to decode it and go on to a later key.
    if (table.contains(key)) return table.stored_as_is(key).has_value();
  }
  return false;
}

}  // namespace pomizell::assets
