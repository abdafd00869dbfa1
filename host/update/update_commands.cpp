#include "update/update_commands.h"

#include "common/named_thread.h"
#include "shell/arguments.h"

namespace pomizell::update {
namespace {

constexpr const char* kThreadName = "pomizell-updater";
constexpr const char* kNoThreadText = "업데이트 작업을 시작하지 못했어요.";
constexpr const char* kUnknownUpdateText = "확인하지 않은 업데이트예요. 다시 확인해 주세요.";

}  // namespace

shell::Json progress_payload(const DownloadEvent& event) {
  if (const auto* started = std::get_if<DownloadStarted>(&event)) {
    shell::Json length = nullptr;
    if (started->content_length) length = *started->content_length;
    return {{"event", "Started"}, {"contentLength", length}};
  }
  if (const auto* progress = std::get_if<DownloadProgress>(&event)) {
    return {{"event", "Progress"}, {"chunkLength", progress->chunk_length}};
  }
  return {{"event", "Finished"}};
}

UpdateCommands::UpdateCommands(std::shared_ptr<Updater> updater) : updater_(std::move(updater)) {}

void UpdateCommands::check(std::shared_ptr<shell::Responder> responder) {
  auto work = [updater = updater_, offers = offers_, responder] {
    auto offered = updater->check();
    if (!offered) return responder->reject(offered.error());
    if (!*offered) return responder->resolve(nullptr);
    const OfferedUpdate& update = **offered;
    uint64_t rid = 0;
    {
      std::lock_guard lock(offers->mutex);
      rid = offers->next_rid++;
      offers->by_rid[rid] = update;
    }
    responder->resolve({{"rid", rid},
                        {"version", update.version},
                        {"currentVersion", updater->current_version()},
                        {"date", update.pub_date},
                        {"body", update.notes}});
  };
  if (!spawn_named_thread(kThreadName, std::move(work))) responder->reject(kNoThreadText);
}

void UpdateCommands::download_and_install(const shell::Json& args, shell::WindowPtr window,
                                          std::shared_ptr<shell::Responder> responder) {
  auto it = args.find("rid");
  if (it == args.end() || !it->is_number_unsigned()) {
    return responder->reject(
        shell::argument_error_text("shell:updater/download_and_install", "rid", "값이 없어요."));
  }
  uint64_t rid = it->get<uint64_t>();
  OfferedUpdate update;
  {
    std::lock_guard lock(offers_->mutex);
    auto offer = offers_->by_rid.find(rid);
    if (offer == offers_->by_rid.end()) return responder->reject(kUnknownUpdateText);
    update = offer->second;
  }
  auto work = [updater = updater_, update = std::move(update), window, responder] {
    auto report = [&window](const DownloadEvent& event) {
      if (window) (void)window->emit(std::string(kProgressEvent), progress_payload(event));
    };
    Status installed = updater->download_and_install(update, report);
    if (!installed) return responder->reject(installed.error());
    responder->resolve(nullptr);
  };
  if (!spawn_named_thread(kThreadName, std::move(work))) responder->reject(kNoThreadText);
}

}  // namespace pomizell::update
