// The host's command dispatcher: the twelve commands pages may call, their arguments and kinds.
#pragma once

#include <memory>
#include <string_view>

#include <asio/thread_pool.hpp>

#include "shell/shell.h"

namespace pomizell::commands {

// The two pools the asynchronous commands run on.
struct TaskPools {
  asio::thread_pool workers{2};   // asynchronous tasks (the server relay)
  asio::thread_pool blocking{4};  // window work of the two window commands
};

bool is_host_command(std::string_view name);

// Answers the call and returns true when its name is one of the twelve; false otherwise, and the
// shell then rejects the call with its own text.
bool invoke_dispatch(shell::App& app, TaskPools& pools, shell::Invocation& call);

}  // namespace pomizell::commands
