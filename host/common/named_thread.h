// Detached threads with a name the system tools show.
#pragma once

#include <functional>
#include <string>

namespace pomizell {

// Starts `work` on a new detached thread named `name`. Linux shows at most 15 bytes of a thread's
// name, so a longer name is cut there. Answers false when the thread cannot be started.
bool spawn_named_thread(const std::string& name, std::function<void()> work);

}  // namespace pomizell
