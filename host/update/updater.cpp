#include "update/updater.h"

#include "update/executable_format.h"
#include "update/staged_executable.h"
#include "update/version_order.h"

namespace pomizell::update {
namespace {

constexpr long kNoContent = 204;
constexpr long kOk = 200;

// The version the signature names must be the one the manifest offered, and newer than ours.
Status check_signed_version(const MinisignSignature& signature, const OfferedUpdate& update,
                            const config::SemanticVersion& running) {
  auto signed_version = read_signed_field(signature.trusted_comment, kSignedVersionField);
  if (!signed_version || *signed_version != update.offered_version) {
    return fail(std::string(kSignedVersionMismatchText));
  }
  auto parsed = config::parse_semantic_version(*signed_version);
  if (!parsed) return fail(std::string(kSignedVersionMismatchText));
  if (std::is_lteq(compare_versions(*parsed, running))) {
    return fail(std::string(kSignedVersionNotNewerText));
  }
  return {};
}

// The platform the signature names must be the one whose manifest entry offered the build: ours.
Status check_signed_platform(const MinisignSignature& signature, std::string_view platform) {
  auto signed_platform = read_signed_field(signature.trusted_comment, kSignedPlatformField);
  if (!signed_platform || *signed_platform != platform) {
    return fail(std::string(kSignedPlatformMismatchText));
  }
  return {};
}

}  // namespace

UpdaterSettings read_updater_settings(const nlohmann::json& configured,
                                      config::SemanticVersion current_version,
                                      std::filesystem::path executable) {
  UpdaterSettings settings;
  settings.current_version = std::move(current_version);
  settings.executable = std::move(executable);
  if (!configured.is_object()) return settings;
  auto endpoints = configured.find("endpoints");
  if (endpoints != configured.end() && endpoints->is_array() && !endpoints->empty() &&
      endpoints->front().is_string()) {
    settings.endpoint = endpoints->front().get<std::string>();
  }
  auto key = configured.find("pubkey");
  if (key != configured.end() && key->is_string()) settings.public_key = key->get<std::string>();
  return settings;
}

Updater::Updater(UpdaterSettings settings, std::shared_ptr<UpdateTransport> transport)
    : settings_(std::move(settings)),
      transport_(std::move(transport)),
      key_(read_public_key(settings_.public_key)) {}

Result<std::optional<OfferedUpdate>> Updater::check() {
  if (stopped_) return fail(std::string(kStoppedText));
  auto answer = transport_->fetch(settings_.endpoint, kMaxManifestBytes);
  if (!answer) return answer.failure();
  if (answer->status == kNoContent) return std::optional<OfferedUpdate>();
  if (answer->status != kOk) return fail(std::string(kCheckFailedText));
  // The server answered, but with more than any manifest holds.
  if (answer->over_limit) return fail(std::string(kBadManifestText));
  auto manifest = read_update_manifest(answer->body, settings_.platform);
  if (!manifest) return manifest.failure();
  if (std::is_lteq(compare_versions(manifest->version, settings_.current_version))) {
    return std::optional<OfferedUpdate>();
  }
  return std::optional<OfferedUpdate>(
      OfferedUpdate{version_text(manifest->version), manifest->version_text, manifest->pub_date,
                    manifest->notes, manifest->artifact_url, manifest->signature});
}

std::string Updater::current_version() const { return version_text(settings_.current_version); }

void Updater::remove_stale_staged_files() const {
  if (!settings_.executable.empty()) update::remove_stale_staged_files(settings_.executable);
}

void Updater::stop() {
  stopped_ = true;
  transport_->stop();
}

Status Updater::download_and_install(const OfferedUpdate& update,
                                     const DownloadListener& listener) {
  if (!key_) return key_.failure();
  // An unsigned, malformed, legacy or foreign signature, or one that names another version or
  // platform than the offered one, is refused before anything is fetched.
  auto signature = read_signature(update.signature);
  if (!signature) return signature.failure();
  if (Status comment = verify_trusted_comment(*key_, *signature); !comment) return comment;
  if (Status version = check_signed_version(*signature, update, settings_.current_version);
      !version) {
    return version;
  }
  if (Status platform = check_signed_platform(*signature, settings_.platform); !platform) {
    return platform;
  }
  if (!update.artifact_url.starts_with("https://")) return fail(std::string(kDownloadFailedText));

  std::lock_guard lock(install_mutex_);
  if (stopped_) return fail(std::string(kStoppedText));
  auto staged = StagedExecutable::create(settings_.executable);
  if (!staged) return staged.failure();
  Blake2bHasher hasher;
  Status written;
  DownloadSink sink{
      .started =
          [&](std::optional<uint64_t> length) {
            if (listener) listener(DownloadStarted{length});
          },
      .chunk =
          [&](std::span<const uint8_t> bytes) {
            if (stopped_) return false;
            hasher.update(bytes);
            written = staged->write(bytes);
            if (!written) return false;
            if (listener) listener(DownloadProgress{bytes.size()});
            return true;
          },
  };
  Status downloaded = transport_->download(update.artifact_url, kMaxArtifactBytes, sink);
  if (stopped_) return fail(std::string(kStoppedText));
  if (!written) return written;
  if (!downloaded) return downloaded;
  if (listener) listener(DownloadFinished{});

  if (Status verified = verify_signature(*key_, *signature, hasher.finish()); !verified) {
    return verified;
  }
  // Signed for this platform and still not a program this machine runs: a mistake of the release,
  // which would leave no build here to update itself back.
  if (Status runs = check_runs_on_this_machine(
          [&](uint64_t offset, std::span<uint8_t> into) { return staged->read_at(offset, into); });
      !runs) {
    return runs;
  }
  // A program of this machine by its format may still not start here: it is asked to.
  if (Status starts = staged->check_it_starts(); !starts) return starts;
  if (stopped_) return fail(std::string(kStoppedText));
  return staged->commit();
}

}  // namespace pomizell::update
