// Detached threads with a name the system tools show.
#pragma once

#include <functional>
#include <string>

namespace pomizell {

// Starts `work` on a new detached thread named `name` (cut to what the platform keeps, see
// thread_name.h). Answers false when the thread cannot be started.
bool spawn_named_thread(const std::string& name, std::function<void()> work);

}  // namespace pomizell
