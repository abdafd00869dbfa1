#include "app/update_facilities.h"

#include <chrono>

#include "common/named_thread.h"
#include "layout/window_layout_debouncer.h"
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

}  // namespace

UpdateFacilities::UpdateFacilities() : executable_(update::running_executable()) {}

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
    std::lock_guard lock(restart_mutex_);
    if (restart_asked_) return call.responder->resolve(nullptr);
    restart_asked_ = true;
  }
  call.responder->resolve(nullptr);
  // Both waits need the UI thread to go on: an install reports its progress through it, and a
  // saver reads its window there.
  auto wait_then_end_loop = [this, &app, commands = commands_] {
    (void)commands->wait_until_idle(kInstallWait);
    if (auto* debouncer = app.state().try_get<layout::WindowLayoutDebouncer>()) {
      (void)debouncer->wait_until_no_saver(kLayoutSaverWait);
    }
    end_loop_for_restart(app);
  };
  if (!spawn_named_thread(kRestartThreadName, wait_then_end_loop)) end_loop_for_restart(app);
}

void UpdateFacilities::end_loop_for_restart(shell::App& app) {
  // Once `finish` has run, the application may be gone.
  std::lock_guard lock(restart_mutex_);
  if (finished_) return;
  restart_due_ = true;
  app.exit(0);
}

void UpdateFacilities::finish(std::FILE* errors) {
  if (commands_) commands_->stop(kUpdateStopWait);
  bool restart = false;
  {
    std::lock_guard lock(restart_mutex_);
    finished_ = true;
    restart = restart_due_;
  }
  if (!restart || !executable_) return;
  Status replaced = update::replace_process_image(*executable_);
  std::fprintf(errors, "restart failed: %s\n", replaced.error().c_str());
  std::fflush(errors);
}

}  // namespace pomizell::app
