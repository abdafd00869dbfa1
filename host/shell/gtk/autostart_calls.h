// The start-at-login facility's calls from the page. Writing the entry flushes a file and its
// folder, which takes as long as the disk takes: so that the UI thread never waits for it, each
// call runs on a named thread of its own, after every call the page made before it, and is
// answered once its work is done (for "enable", once the entry is on the disk).
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "common/result.h"
#include "shell/shell.h"

namespace pomizell::shell::gtk {

inline constexpr char kAutostartThreadName[] = "pomizell-autostart";

// What each call does.
struct AutostartWork {
  std::function<Result<bool>()> is_enabled;
  std::function<Status()> enable;
  std::function<Status()> disable;
};

// The work on the user's autostart folder for this program (autostart_entry.h).
AutostartWork autostart_work(const std::string& application_identifier,
                             const std::string& product_name);

// Call from the UI thread; the answers come from the calls' threads.
class AutostartCalls {
 public:
  explicit AutostartCalls(AutostartWork work) : work_(std::move(work)) {}

  void is_enabled(std::shared_ptr<Responder> responder);
  void enable(std::shared_ptr<Responder> responder);
  void disable(std::shared_ptr<Responder> responder);

 private:
  // Runs `work` once the call before it is done, and answers what it gave.
  void in_turn(std::function<Result<Json>()> work, std::shared_ptr<Responder> responder);

  AutostartWork work_;
  // Ready once the latest call so far is done.
  std::shared_future<void> latest_;
};

}  // namespace pomizell::shell::gtk
