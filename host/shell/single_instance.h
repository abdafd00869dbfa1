// One running program per user session. The first start claims the session's instance key before
// it opens any window or file; a later start of the same session hands over to it (the first then
// shows itself) and ends. Claiming runs on the main thread before the event loop exists.
#pragma once

#include <functional>
#include <memory>

namespace pomizell::shell {

// Held by the first instance for its whole run.
class InstanceClaim {
 public:
  virtual ~InstanceClaim() = default;
  // `show` runs on the UI thread each time a later start hands over; a handover that came before
  // `show` was given is kept for it.
  virtual void on_handover(std::function<void()> show) = 0;
};

struct InstanceStart {
  // Another instance of this session runs and has been asked to show itself: end at once.
  bool handed_over = false;
  // The claim of the first instance; none where the session offers no way to claim one.
  std::unique_ptr<InstanceClaim> claim;
};

}  // namespace pomizell::shell
