// The page's updater commands: "check" answers the offered build (or null) and keeps it as the
// latest offer under a number; "download_and_install" installs the latest offer by that number and
// reports its progress to the calling windows as "shell:updater/progress". One worker thread runs
// one check or one install at a time: a check while a check runs, or an install of the same offer
// while it installs, is answered by the one under way; anything else meanwhile fails with a text.
// Callable from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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

  // True once no check or install runs, false when one still runs after `limit`.
  bool wait_until_idle(std::chrono::milliseconds limit);
  // Ends the work under way (an install removes its staged file), fails every later call, and
  // waits up to `limit` for the worker to end.
  void stop(std::chrono::milliseconds limit);

 private:
  enum class Job { kNone, kCheck, kInstall };
  struct Offer {
    uint64_t rid = 0;
    OfferedUpdate update;
  };
  // Shared with the worker thread, which may outlive this object.
  struct State {
    std::mutex mutex;
    std::condition_variable idle;
    Job job = Job::kNone;
    int workers = 0;  // threads still running, the last one possibly just answering
    bool stopped = false;
    uint64_t installing_rid = 0;
    std::vector<std::shared_ptr<shell::Responder>> waiting;
    // Weak: a window closed meanwhile is not kept alive by the worker.
    std::vector<std::weak_ptr<shell::Window>> progress_windows;
    uint64_t next_rid = 1;
    std::optional<Offer> latest;

    // Under the lock: ends the job and hands over the calls that wait for its outcome.
    std::vector<std::shared_ptr<shell::Responder>> end_job();
  };

  // Under the lock: starts `work` as the job on the worker; false when no thread could be made.
  bool start_job(Job job, std::function<void()> work);

  std::shared_ptr<Updater> updater_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace pomizell::update
