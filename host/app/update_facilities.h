// The self-update and the restart in place as page calls: "updater/check",
// "updater/download_and_install" and "process/restart", built on host/update and added to the
// shell's page-call table by the start-up. A restart is asked for on the UI thread, waits off it
// for the update worker and the layout savers, then, on the UI thread, for the layout writer, and
// replaces the process image while the program still runs: when that fails (the file on disk does
// not start here), the program goes on as it was and the restart call answers the failure text. A
// restart that succeeds never answers; the page that asked is gone with the old image.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "common/result.h"
#include "config/app_context.h"
#include "shell/page_calls.h"
#include "update/process_restart.h"
#include "update/update_commands.h"

namespace pomizell::app {

class UpdateFacilities {
 public:
  // Takes the running executable now: an install renames a new file over it, and a restart runs
  // that file.
  UpdateFacilities();
  // Replaces the process image with the executable; returns only when that fails.
  using ImageReplacer = std::function<Status(const std::filesystem::path&)>;
  // `replace` stands in for the exec in tests.
  explicit UpdateFacilities(Result<std::filesystem::path> executable,
                            ImageReplacer replace = update::replace_process_image);

  // Builds the updater from the configuration, removes what interrupted installs of earlier runs
  // left beside the executable, and adds the three commands.
  void add_page_calls(shell::App& app, const config::AppContext& context, shell::PageCalls& calls);

  // After the event loop: stops the update worker (an interrupted install removes its staged
  // file); a restart still waiting for it no longer runs.
  void finish();

 private:
  // Shared with the thread that waits for the quiet moment of a restart.
  struct Restart {
    std::mutex mutex;
    bool under_way = false;
    bool finished = false;
    std::vector<std::shared_ptr<shell::Responder>> waiting;  // answered only when it fails
  };

  void restart(shell::App& app, shell::FacilityCall& call);
  // On the UI thread: returns only when the executable could not be run.
  static void run_executable(shell::App& app, const std::shared_ptr<Restart>& restart,
                             const std::filesystem::path& executable, const ImageReplacer& replace);

  const Result<std::filesystem::path> executable_;
  const ImageReplacer replace_;
  std::shared_ptr<update::UpdateCommands> commands_;
  std::shared_ptr<Restart> restart_ = std::make_shared<Restart>();
};

}  // namespace pomizell::app
