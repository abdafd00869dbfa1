// Detached threads with a name the system tools show, and the end of them when the program quits.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace pomizell {

// Starts `work` on a new detached thread named `name` (cut to what the platform keeps, see
// thread_name.h). Answers false when the thread cannot be started. The thread counts as running
// until `work` has returned and everything it captured is gone.
bool spawn_named_thread(const std::string& name, std::function<void()> work);

// Sleeps for `delay` on a named thread and answers true; answers false as soon as the thread is
// asked to stop (stop_named_threads), at once when it was asked already. Off a named thread it
// simply sleeps.
bool pause_named_thread(std::chrono::milliseconds delay);

// Asks every named thread started so far to stop, which ends their pauses, and waits up to `limit`
// for all of them to end: true when none of them runs any more. Threads started afterwards are not
// asked.
bool stop_named_threads(std::chrono::milliseconds limit);

}  // namespace pomizell
