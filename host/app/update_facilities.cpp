#include "app/update_facilities.h"

#include <chrono>

#include "common/named_thread.h"
#include "common/program_path.h"
#include "layout/window_layout_debouncer.h"
#include "layout/window_layout_file.h"
#include "shell/notification_server.h"
#include "update/process_restart.h"
#include "update/version_order.h"

namespace pomizell::app {
namespace {

constexpr const char* kRestartThreadName = "pomizell-restart";
// A window dragged on and on keeps its saver busy; the restart does not wait for ever.
constexpr std::chrono::milliseconds kLayoutSaverWait = std::chrono::seconds(5);
// A stopped download ends at once; an install already renaming its file gets this long.
constexpr std::chrono::milliseconds kUpdateStopWait = std::chrono::seconds(5);
// The longest an install runs: the download gives up when it stalls, so this is only a bound.
constexpr std::chrono::milliseconds kInstallWait = std::chrono::hours(1);

std::shared_ptr<update::UpdateCommands> make_update_commands(
    const config::AppContext& context, const Result<std::filesystem::path>& executable) {
  auto settings = update::read_updater_settings(context.config.updater, context.package.version,
                                                executable ? *executable : "");
  update::CurlTransportOptions options;
  options.user_agent = "PomizellDesktop/" + update::version_text(context.package.version);
  auto updater = std::make_shared<update::Updater>(std::move(settings),
                                                   update::make_curl_transport(std::move(options)));
  updater->remove_stale_staged_files();
  return std::make_shared<update::UpdateCommands>(std::move(updater));
}

// Taken at start-up: once an install has renamed a new file over it, the running image no longer
// has a name of its own.
Result<std::filesystem::path> running_executable() {
  std::optional<std::filesystem::path> program = running_program_path();
  if (!program) return fail(std::string(update::kRestartFailedText));
  return *program;
}

}  // namespace

UpdateFacilities::UpdateFacilities() : UpdateFacilities(running_executable()) {}

UpdateFacilities::UpdateFacilities(Result<std::filesystem::path> executable, ImageReplacer replace)
    : executable_(std::move(executable)), replace_(std::move(replace)) {}

void UpdateFacilities::add_page_calls(shell::App& app, const config::AppContext& context,
                                      shell::PageCalls& calls) {
  commands_ = make_update_commands(context, executable_);
  calls.add("process/restart", [this, &app](shell::FacilityCall& c) { restart(app, c); });
  calls.add("updater/check",
            [commands = commands_](shell::FacilityCall& c) { commands->check(c.responder); });
  calls.add("updater/download_and_install", [commands = commands_](shell::FacilityCall& c) {
    commands->download_and_install(c.args, c.caller, c.responder);
  });
}

void UpdateFacilities::restart(shell::App& app, shell::FacilityCall& call) {
  if (!executable_) return call.responder->reject(executable_.error());
  if (Status ready = update::check_restartable(*executable_); !ready) {
    return call.responder->reject(ready.error());
  }
  {
    std::lock_guard lock(restart_->mutex);
    if (restart_->finished) return call.responder->reject(std::string(update::kStoppedText));
    restart_->waiting.push_back(call.responder);
    if (restart_->under_way) return;
    restart_->under_way = true;
  }
  // Both waits need the UI thread to go on: an install reports its progress through it, and a
  // saver reads its window there.
  auto wait_then_run = [&app, commands = commands_, restart = restart_, executable = *executable_,
                        replace = replace_] {
    (void)commands->wait_until_idle(kInstallWait);
    if (auto* debouncer = app.state().try_get<layout::WindowLayoutDebouncer>()) {
      (void)debouncer->wait_until_no_saver(kLayoutSaverWait);
    }
    app.post_to_ui([&app, restart, executable, replace] {
      run_executable(app, restart, executable, replace);
    });
  };
  if (!spawn_named_thread(kRestartThreadName, wait_then_run)) {
    run_executable(app, restart_, *executable_, replace_);
  }
}

void UpdateFacilities::run_executable(shell::App& app, const std::shared_ptr<Restart>& restart,
                                      const std::filesystem::path& executable,
                                      const ImageReplacer& replace) {
  {
    // A quit that came first wins, also one asked for in this same turn of the loop.
    std::lock_guard lock(restart->mutex);
    if (restart->finished || app.exit_requested()) return;
  }
  // Every layout queued before now is written first. Nothing else queues on this thread
  // meanwhile, and the writer never waits for it.
  layout::save_pending_layouts(app);
  Status replaced = fail(std::string(update::kRestartFailedText));
  if (layout::wait_for_queued_layout_saves(app, layout::kLayoutWriteWait)) {
    // Nobody would hear their clicks after the restart.
    if (auto* notifications = app.state().try_get<shell::NotificationServer>()) {
      notifications->close_all_open();
    }
    replaced = replace(executable);
  }
  // Still here: the program goes on, and every call that asked hears why.
  std::vector<std::shared_ptr<shell::Responder>> waiting;
  {
    std::lock_guard lock(restart->mutex);
    waiting = std::move(restart->waiting);
    restart->waiting.clear();
    restart->under_way = false;
  }
  for (const auto& responder : waiting) responder->reject(replaced.error());
}

void UpdateFacilities::finish() {
  {
    std::lock_guard lock(restart_->mutex);
    restart_->finished = true;
  }
  if (commands_) commands_->stop(kUpdateStopWait);
}

}  // namespace pomizell::app
