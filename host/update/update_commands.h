// The page's updater commands: "check" answers the offered build (or null) and keeps it under a
// number; "download_and_install" installs the build of that number and reports its progress to
// the calling window as "shell:updater/progress". Each call runs on a thread of its own and is
// answered from there; callable from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "shell/shell.h"
#include "update/updater.h"

namespace pomizell::update {

inline constexpr std::string_view kProgressEvent = "shell:updater/progress";

// {"event": "Started", "contentLength": n or null}, {"event": "Progress", "chunkLength": n},
// {"event": "Finished"}.
shell::Json progress_payload(const DownloadEvent& event);

class UpdateCommands {
 public:
  explicit UpdateCommands(std::shared_ptr<Updater> updater);

  // Answers null or {rid, version, currentVersion, date, body}.
  void check(std::shared_ptr<shell::Responder> responder);
  // Arguments {rid}; answers null once installed.
  void download_and_install(const shell::Json& args, shell::WindowPtr window,
                            std::shared_ptr<shell::Responder> responder);

 private:
  struct Offers {
    std::mutex mutex;
    uint64_t next_rid = 1;
    std::map<uint64_t, OfferedUpdate> by_rid;
  };
  std::shared_ptr<Updater> updater_;
  std::shared_ptr<Offers> offers_ = std::make_shared<Offers>();
};

}  // namespace pomizell::update
