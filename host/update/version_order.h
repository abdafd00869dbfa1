// Precedence of semantic versions (build metadata ignored). Pure functions; any thread.
#pragma once

#include <compare>
#include <string>

#include "config/semver.h"

namespace pomizell::update {

std::strong_ordering compare_versions(const config::SemanticVersion& a,
                                      const config::SemanticVersion& b);

// The version text without build metadata, e.g. "0.7.32-beta.1".
std::string version_text(const config::SemanticVersion& version);

}  // namespace pomizell::update
