#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pomizell::config {

struct SemanticVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre_release;  // empty when none
  std::string build;        // empty when none
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Parses a semantic version ("MAJOR.MINOR.PATCH[-PRE][+BUILD]", no leading zeros).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace pomizell::config
