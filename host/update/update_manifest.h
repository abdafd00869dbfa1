// The update endpoint's answer: a small JSON manifest of the newest build, and the version that the
// build's signature names. Pure functions.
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
//
// The manifest is read as outside JSON (common/json_reader.h): at most kMaxManifestBytes, no NUL
// byte, nested at most 8 deep, no key given twice in one object.
//
// The manifest itself is not signed, so what it offers is trusted only as far as the artifact's
// signature names it too. The signature's trusted comment (the line the global signature covers,
// `minisign -S -t COMMENT`) is a list of fields separated by tab characters, each field a name, a
// colon and a value, for example
//
//   timestamp:1765875600<TAB>file:pomizell-0.7.32<TAB>version:0.7.32<TAB>platform:linux-x86_64
//
//   version    the version text exactly as the manifest's "version" gives it, byte for byte
//   platform   the key of the manifest's "platforms" entry the build is for, e.g. "linux-x86_64"
//
// Each of the two is given exactly once and not empty; fields of other names (minisign's own
// timestamp and file name) are ignored. A build is installed only when both equal what the
// manifest offered it as (its version, and the entry of the platform this program was built for),
// that version is newer than the running one, and the downloaded file is a program this machine
// runs (executable_format.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "config/semver.h"

namespace pomizell::update {

inline constexpr size_t kMaxManifestBytes = size_t{64} * 1024;
inline constexpr std::string_view kSignedVersionField = "version";
inline constexpr std::string_view kSignedPlatformField = "platform";

struct UpdateManifest {
  config::SemanticVersion version;
  std::string version_text;  // "version" exactly as the manifest gives it
  std::string pub_date;
  std::string notes;
  std::string artifact_url;
  std::string signature;  // may be empty: such an update is refused at install
};

// The key of the platform this program was built for, e.g. "linux-x86_64".
std::string_view current_platform_key();

// Reads the manifest and the entry of `platform`.
Result<UpdateManifest> read_update_manifest(std::string_view body, std::string_view platform);

// The value of the one field of that name in a trusted comment; none when it is missing, empty or
// given more than once.
std::optional<std::string> read_signed_field(std::string_view trusted_comment,
                                             std::string_view name);

}  // namespace pomizell::update
