#include "update/update_commands.h"

#include "common/named_thread.h"
#include "shell/arguments.h"

namespace pomizell::update {
namespace {

constexpr const char* kThreadName = "pomizell-updater";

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

bool UpdateCommands::start_job(Job job, std::function<void()> work) {
  state_->job = job;
  ++state_->workers;
  auto body = [state = state_, work = std::move(work)] {
    work();
    std::lock_guard lock(state->mutex);
    --state->workers;
    state->idle.notify_all();
  };
  if (spawn_named_thread(kThreadName, std::move(body))) return true;
  state_->job = Job::kNone;
  --state_->workers;
  state_->waiting.clear();
  state_->progress_windows.clear();
  return false;
}

void UpdateCommands::check(std::shared_ptr<shell::Responder> responder) {
  std::lock_guard lock(state_->mutex);
  if (state_->stopped) return responder->reject(std::string(kStoppedText));
  if (state_->job == Job::kCheck) return state_->waiting.push_back(std::move(responder));
  if (state_->job == Job::kInstall) return responder->reject(std::string(kInstallRunningText));
  state_->waiting = {responder};
  auto work = [updater = updater_, state = state_] {
    auto offered = updater->check();
    std::vector<std::shared_ptr<shell::Responder>> waiting;
    shell::Json answer = nullptr;
    {
      std::lock_guard held(state->mutex);
      waiting = std::move(state->waiting);
      state->waiting.clear();
      state->job = Job::kNone;
      if (offered && *offered) {
        // Only the latest offer can be installed.
        state->latest = Offer{state->next_rid++, **offered};
        const OfferedUpdate& update = state->latest->update;
        answer = {{"rid", state->latest->rid},
                  {"version", update.version},
                  {"currentVersion", updater->current_version()},
                  {"date", update.pub_date},
                  {"body", update.notes}};
      }
    }
    for (const auto& waiter : waiting) {
      if (offered) {
        waiter->resolve(answer);
      } else {
        waiter->reject(offered.error());
      }
    }
  };
  if (!start_job(Job::kCheck, std::move(work))) responder->reject(std::string(kNoWorkerText));
}

void UpdateCommands::download_and_install(const shell::Json& args, shell::WindowPtr window,
                                          std::shared_ptr<shell::Responder> responder) {
  auto it = args.find("rid");
  if (it == args.end() || !it->is_number_unsigned()) {
    return responder->reject(
        shell::argument_error_text("shell:updater/download_and_install", "rid", "값이 없어요."));
  }
  uint64_t rid = it->get<uint64_t>();
  std::lock_guard lock(state_->mutex);
  if (state_->stopped) return responder->reject(std::string(kStoppedText));
  if (state_->job == Job::kInstall) {
    if (rid != state_->installing_rid) {
      return responder->reject(std::string(kInstallRunningText));
    }
    state_->waiting.push_back(std::move(responder));
    if (window) state_->progress_windows.emplace_back(window);
    return;
  }
  if (state_->job == Job::kCheck) return responder->reject(std::string(kCheckRunningText));
  if (!state_->latest || state_->latest->rid != rid) {
    return responder->reject(std::string(kUnknownUpdateText));
  }
  state_->installing_rid = rid;
  state_->waiting = {responder};
  state_->progress_windows.clear();
  if (window) state_->progress_windows.emplace_back(window);
  auto work = [updater = updater_, state = state_, update = state_->latest->update, rid] {
    auto report = [&state](const DownloadEvent& event) {
      std::vector<std::weak_ptr<shell::Window>> windows;
      {
        std::lock_guard held(state->mutex);
        windows = state->progress_windows;
      }
      // Emitting waits for the UI thread, so it runs with no lock held.
      for (const auto& weak : windows) {
        if (shell::WindowPtr target = weak.lock()) {
          (void)target->emit(std::string(kProgressEvent), progress_payload(event));
        }
      }
    };
    Status installed = updater->download_and_install(update, report);
    std::vector<std::shared_ptr<shell::Responder>> waiting;
    {
      std::lock_guard held(state->mutex);
      waiting = std::move(state->waiting);
      state->waiting.clear();
      state->progress_windows.clear();
      state->job = Job::kNone;
      // An installed offer is spent.
      if (installed && state->latest && state->latest->rid == rid) state->latest.reset();
    }
    for (const auto& waiter : waiting) {
      if (installed) {
        waiter->resolve(nullptr);
      } else {
        waiter->reject(installed.error());
      }
    }
  };
  if (!start_job(Job::kInstall, std::move(work))) responder->reject(std::string(kNoWorkerText));
}

bool UpdateCommands::wait_until_idle(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  return state_->idle.wait_for(lock, limit, [this] { return state_->workers == 0; });
}

void UpdateCommands::stop(std::chrono::milliseconds limit) {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
  }
  updater_->stop();
  (void)wait_until_idle(limit);
}

}  // namespace pomizell::update
