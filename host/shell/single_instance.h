// One running program per user session. The first start claims the session's instance key before
// it opens any window or file; a later start of the same session hands over to it (the first then
// shows itself) and ends, waits for it to end when it is quitting, or says why it could not hand
// over. The backend's claim runs on a thread of its own while the main thread opens the display;
// the main thread waits for its answer before it builds anything (gtk_backend.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pomizell::shell {

// Held by the first instance for its whole run.
class InstanceClaim {
 public:
  virtual ~InstanceClaim() = default;
  // `show` runs on the UI thread each time a later start hands over; a handover that came before
  // `show` was given is kept for it.
  virtual void on_handover(std::function<void()> show) = 0;
  // The program quits: from now on a later start is told so, and waits for this one to end instead
  // of handing over. UI thread.
  virtual void quitting() = 0;
};

struct InstanceStart {
  // Another instance of this session has answered and shows itself: end at once, with 0.
  bool handed_over = false;
  // Another instance holds the session and did not take the handover: why, for the user. This
  // start ends as a failed one.
  std::string not_handed_over;
  // The claim of the first instance; none where the session offers no way to claim one.
  std::unique_ptr<InstanceClaim> claim;
};

}  // namespace pomizell::shell
