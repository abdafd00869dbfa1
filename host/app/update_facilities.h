// The self-update and the restart in place as page calls: "updater/check",
// "updater/download_and_install" and "process/restart", built on host/update and added to the
// shell's page-call table by the start-up. A restart is asked for on the UI thread, waits off it
// for the update worker and the layout savers, then ends the event loop; the process image is
// replaced only after the loop, once the host's background work has stopped.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "common/result.h"
#include "config/app_context.h"
#include "shell/page_calls.h"
#include "update/update_commands.h"

namespace pomizell::app {

class UpdateFacilities {
 public:
  // Takes the running executable now: an install renames a new file over it, and a restart runs
  // that file.
  UpdateFacilities();

  // Builds the updater from the configuration, removes what interrupted installs of earlier runs
  // left beside the executable, and adds the three commands.
  void add_page_calls(shell::App& app, const config::AppContext& context, shell::PageCalls& calls);

  // After the event loop: stops the update worker (an interrupted install removes its staged
  // file); then, when a restart was asked for, runs the executable in place of this process.
  // Returns when no restart was asked for, or when it failed (reported on `errors`).
  void finish(std::FILE* errors);

 private:
  void restart(shell::App& app, shell::FacilityCall& call);
  void end_loop_for_restart(shell::App& app);

  const Result<std::filesystem::path> executable_;
  std::shared_ptr<update::UpdateCommands> commands_;
  std::mutex restart_mutex_;
  bool restart_asked_ = false;
  bool restart_due_ = false;
  bool finished_ = false;
};

}  // namespace pomizell::app
