// Which page may call which of the shell's facility commands, and the admission rule itself.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pomizell::config {

// Facility commands are named "shell:" + facility + "/" + command; host commands are plain names.
inline constexpr std::string_view kFacilityPrefix = "shell:";

struct Permission {
  std::string id;                     // e.g. "core:window:allow-hide"
  std::vector<std::string> commands;  // facility command names it admits
  std::vector<std::string> includes;  // permission ids it stands for (a default permission)
};

struct FacilityManifest {
  std::string name;  // e.g. "core:window", "opener"
  std::vector<Permission> permissions;
  std::string default_permission;  // the id of the facility's default permission
};

struct UrlScope {
  std::vector<std::string> allow;  // glob patterns over the whole URL text
  std::vector<std::string> deny;
};

struct PermissionGrant {
  std::string permission;
  std::optional<UrlScope> scope;
};

struct PermissionSet {
  std::string name;
  std::vector<std::string> windows;  // glob patterns over window labels
  bool local_pages = true;
  bool remote_pages = false;
  std::vector<PermissionGrant> grants;
};

enum class Verdict { kAdmitted, kRefused };

struct Admission {
  Verdict verdict = Verdict::kRefused;
  // The scope the admitting grant carries, handed to the facility (only the URL opener has one).
  std::optional<UrlScope> scope;
  bool admitted() const { return verdict == Verdict::kAdmitted; }
};

bool is_facility_command(std::string_view command);

// Its lookup tables point into its own lists of sets and permissions. A move keeps them (the
// lists move their storage along); a copy would point into the original, so there is none.
class PermissionAuthority {
 public:
  PermissionAuthority(std::vector<FacilityManifest> manifests, std::vector<PermissionSet> sets);
  PermissionAuthority(const PermissionAuthority&) = delete;
  PermissionAuthority& operator=(const PermissionAuthority&) = delete;
  PermissionAuthority(PermissionAuthority&&) noexcept = default;
  PermissionAuthority& operator=(PermissionAuthority&&) noexcept = default;

  // The admission rule for one invocation from the page of the window `label`.
  Admission admit(std::string_view command, std::string_view label, bool local_page) const;

  // Every facility command that some set grants, with the sets that grant it.
  const std::map<std::string, std::vector<const PermissionSet*>, std::less<>>& resolved() const {
    return resolved_;
  }
  const std::vector<FacilityManifest>& manifests() const { return manifests_; }
  const std::vector<PermissionSet>& sets() const { return sets_; }

 private:
  void resolve(const PermissionSet& set, const std::string& permission, int depth);
  const Permission* find_permission(std::string_view id) const;

  std::vector<FacilityManifest> manifests_;
  std::vector<PermissionSet> sets_;
  std::map<std::string, std::vector<const PermissionSet*>, std::less<>> resolved_;
  std::map<std::string, std::map<const PermissionSet*, UrlScope>, std::less<>> scopes_;
};

std::vector<FacilityManifest> facility_manifests();
// `server_host` is the server origin's host; the URL scope allows its disk-image downloads.
std::vector<PermissionSet> permission_sets(std::string_view server_host);

// Whether `url` is inside the scope: it matches an allowed entry and no denied entry.
bool url_in_scope(const UrlScope& scope, std::string_view url);

}  // namespace pomizell::config
