// The self-update: asks the configured endpoint for the newest build, and downloads, verifies and
// installs an offered one in place of the running executable. Each call blocks its thread; calls
// may come from any thread, and concurrent installs are serialised.
//
// A build is installed only when its signature verifies against the configured key and names, in
// its trusted comment, the version the manifest offered and this program's platform, that version
// is newer than the running one (see update_manifest.h), and the file is a program this machine
// runs (executable_format.h); everything but the file's own signature and format is checked before
// anything is fetched or written.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "config/semver.h"
#include "update/minisign.h"
#include "update/update_manifest.h"
#include "update/update_transport.h"

namespace pomizell::update {

inline constexpr uint64_t kMaxArtifactBytes = 512ull * 1024 * 1024;

struct UpdaterSettings {
  std::string endpoint;
  std::string public_key;  // Base64 of the minisign public-key file
  config::SemanticVersion current_version;
  std::string platform{current_platform_key()};
  std::filesystem::path executable;  // the file an install replaces
};

// The facility's settings object of the configuration ({endpoints: [url], pubkey, ...}).
UpdaterSettings read_updater_settings(const nlohmann::json& configured,
                                      config::SemanticVersion current_version,
                                      std::filesystem::path executable);

struct OfferedUpdate {
  std::string version;          // as the page shows it: without build metadata
  std::string offered_version;  // the manifest's "version" byte for byte
  std::string pub_date;
  std::string notes;
  std::string artifact_url;
  std::string signature;
};

struct DownloadStarted {
  std::optional<uint64_t> content_length;
};
struct DownloadProgress {
  uint64_t chunk_length = 0;
};
struct DownloadFinished {};
using DownloadEvent = std::variant<DownloadStarted, DownloadProgress, DownloadFinished>;
using DownloadListener = std::function<void(const DownloadEvent&)>;

class Updater {
 public:
  Updater(UpdaterSettings settings, std::shared_ptr<UpdateTransport> transport);

  // The offered build when the endpoint names one newer than the running version.
  Result<std::optional<OfferedUpdate>> check();

  // Nothing is written where it would run unless the whole file verifies against the configured
  // key; on any failure the installed executable stays as it was.
  Status download_and_install(const OfferedUpdate& update, const DownloadListener& listener);

  std::string current_version() const;

  // Removes the staged files that earlier runs left beside the executable.
  void remove_stale_staged_files() const;

  // Ends a check or download under way, as failed (its staged file removed), and fails every later
  // call. Any thread.
  void stop();

 private:
  UpdaterSettings settings_;
  std::shared_ptr<UpdateTransport> transport_;
  Result<MinisignPublicKey> key_;
  std::mutex install_mutex_;
  std::atomic<bool> stopped_ = false;
};

}  // namespace pomizell::update
