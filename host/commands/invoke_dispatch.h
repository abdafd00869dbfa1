// The host's command dispatcher and its table: the commands pages may call, where each runs and its
// handler. The dispatcher runs on the UI thread.
#pragma once

#include <memory>
#include <string_view>

#include <asio/thread_pool.hpp>

#include "shell/shell.h"

namespace pomizell::commands {

// The pool that the window work of the two window commands and the web storage check run on; the
// server relay has a thread of its own (see relay/http_client.h).
struct TaskPools {
  asio::thread_pool blocking{4};
};

// Where a command runs: on the UI thread before the dispatcher returns; started there and answered
// by the relay thread; or as a task on the blocking pool.
enum class RunsOn { kUiThread, kRelayThread, kBlockingPool };

struct HostCommand {
  std::string_view name;
  RunsOn runs_on;
  void (*run)(shell::App& app, shell::Invocation& call);
};

// The command of that exact name (case-sensitive), or nullptr.
const HostCommand* find_host_command(std::string_view name);
bool is_host_command(std::string_view name);

// Answers the call and returns true when its name is one of the table's; false otherwise, and the
// shell then rejects the call with its own text.
bool invoke_dispatch(shell::App& app, TaskPools& pools, shell::Invocation& call);

}  // namespace pomizell::commands
