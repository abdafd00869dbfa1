/*
 * Ranks two parsed versions and turns one back into text. The three numbers are compared first,
 * and only a full tie falls through to the pre-release parts, which are split at their dots and
 * compared pair by pair until one differs. The updater offers or installs a build only when this
 * order puts it strictly above the running version.
 */
#include "update/version_order.h"

#include <string_view>
#include <vector>

namespace pomizell::update {
namespace {

// The parts are views into the caller's text, so that text must outlive them. "beta.1" gives
// "beta" and "1"; an empty text gives one empty part.
std::vector<std::string_view> identifiers(std::string_view pre_release) {
  std::vector<std::string_view> parts;
  while (true) {
    size_t dot = pre_release.find('.');
    parts.push_back(pre_release.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    pre_release.remove_prefix(dot + 1);
  }
}

bool numeric(std::string_view identifier) {
  if (identifier.empty()) return false;
  for (char c : identifier) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Numeric identifiers compare as numbers (no leading zeros, so by length first) and sort below
// alphanumeric ones, which compare as ASCII text.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  bool a_numeric = numeric(a);
  bool b_numeric = numeric(b);
  if (a_numeric && b_numeric) {
    // Comparing lengths first puts "9" below "10", which plain text order would reverse, and no
    // conversion means a long number cannot overflow.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

std::strong_ordering compare_pre_release(std::string_view a, std::string_view b) {
  // A version without a pre-release part ranks above any pre-release of it.
  if (a.empty() || b.empty()) return a.empty() <=> b.empty();
  std::vector<std::string_view> left = identifiers(a);
  std::vector<std::string_view> right = identifiers(b);
  for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
    if (auto order = compare_identifier(left[i], right[i]); std::is_neq(order)) return order;
  }
  // All shared parts are equal here, so the longer list ranks higher: "beta" is below "beta.1".
  return left.size() <=> right.size();
}

}  // namespace

std::strong_ordering compare_versions(const config::SemanticVersion& a,
                                      const config::SemanticVersion& b) {
  if (auto order = a.major <=> b.major; std::is_neq(order)) return order;
  if (auto order = a.minor <=> b.minor; std::is_neq(order)) return order;
  if (auto order = a.patch <=> b.patch; std::is_neq(order)) return order;
  return compare_pre_release(a.pre_release, b.pre_release);
}

std::string version_text(const config::SemanticVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.pre_release.empty()) text += "-" + version.pre_release;
  return text;
}

}  // namespace pomizell::update
