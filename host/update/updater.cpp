#include "update/updater.h"

#include "update/staged_executable.h"
#include "update/version_order.h"

namespace pomizell::update {
namespace {

constexpr long kNoContent = 204;
constexpr long kOk = 200;
constexpr const char* kCheckFailedText = "업데이트를 확인하지 못했어요.";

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
  auto answer = transport_->fetch(settings_.endpoint, kMaxManifestBytes);
  if (!answer) return answer.failure();
  if (answer->status == kNoContent) return std::optional<OfferedUpdate>();
  if (answer->status != kOk) return fail(kCheckFailedText);
  auto manifest = read_update_manifest(answer->body, settings_.platform);
  if (!manifest) return manifest.failure();
  if (std::is_lteq(compare_versions(manifest->version, settings_.current_version))) {
    return std::optional<OfferedUpdate>();
  }
  return std::optional<OfferedUpdate>(OfferedUpdate{version_text(manifest->version),
                                                    manifest->pub_date, manifest->notes,
                                                    manifest->artifact_url, manifest->signature});
}

std::string Updater::current_version() const { return version_text(settings_.current_version); }

Status Updater::download_and_install(const OfferedUpdate& update,
                                     const DownloadListener& listener) {
  if (!key_) return key_.failure();
  // An unsigned, malformed, legacy or foreign signature is refused before anything is fetched.
  auto signature = read_signature(update.signature);
  if (!signature) return signature.failure();
  if (!signature->prehashed) return fail(std::string(kLegacySignatureText));
  if (signature->key_id != key_->key_id) return fail(std::string(kWrongKeyText));
  if (!update.artifact_url.starts_with("https://")) return fail(std::string(kDownloadFailedText));

  std::lock_guard lock(install_mutex_);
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
            hasher.update(bytes);
            written = staged->write(bytes);
            if (!written) return false;
            if (listener) listener(DownloadProgress{bytes.size()});
            return true;
          },
  };
  Status downloaded = transport_->download(update.artifact_url, kMaxArtifactBytes, sink);
  if (!written) return written;
  if (!downloaded) return downloaded;
  if (listener) listener(DownloadFinished{});

  if (Status verified = verify_signature(*key_, *signature, hasher.finish()); !verified) {
    return verified;
  }
  return staged->commit();
}

}  // namespace pomizell::update
