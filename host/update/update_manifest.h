// The update endpoint's answer: a small JSON manifest of the newest build. Pure functions.
//
//   {
//     "version": "0.7.32",                      semantic version of the offered build
//     "pubDate": "2026-12-16T09:00:00Z",        publication date (optional)
//     "notes": "…",                             release notes (optional)
//     "platforms": {
//       "linux-x86_64": {
//         "url": "https://…/pomizell-0.7.32",   the artifact, https only
//         "signature": "…"                      Base64 of its minisign signature file
//       }
//     }
//   }
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "config/semver.h"

namespace pomizell::update {

inline constexpr size_t kMaxManifestBytes = size_t{64} * 1024;

struct UpdateManifest {
  config::SemanticVersion version;
  std::string pub_date;
  std::string notes;
  std::string artifact_url;
  std::string signature;  // may be empty: such an update is refused at install
};

// The key of the platform this program was built for, e.g. "linux-x86_64".
std::string_view current_platform_key();

// Reads the manifest and the entry of `platform`.
Result<UpdateManifest> read_update_manifest(std::string_view body, std::string_view platform);

}  // namespace pomizell::update
