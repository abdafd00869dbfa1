// The host process: assembles the application on the shell and runs its event loop.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/context_thread.h"
#include "common/result.h"
#include "shell/app_builder.h"
#include "shell/single_instance.h"

namespace pomizell::relay {
class HttpState;
}

namespace pomizell::app {

inline constexpr int kFatalExitCode = 101;
// How long the end of the run waits for its threads, which wake at once from their pauses. One that
// waits for something else (a notification's answer, a download) is not waited for longer.
inline constexpr std::chrono::milliseconds kThreadStopLimit{200};

// What `run` builds on. The program uses the real ones; tests replace single pieces to reach each
// way start-up can fail.
struct RunDependencies {
  // The arguments after the program's name. The program reads none but the self-check's flag
  // (update/self_check.h), which it answers on `output` before anything else.
  std::vector<std::string_view> arguments;
  std::FILE* output = stdout;
  // Absent: the run claims nothing and runs beside any other instance.
  std::function<shell::InstanceStart()> claim_instance;
  std::function<Result<std::shared_ptr<relay::HttpState>>()> make_http_state;
  std::function<std::unique_ptr<shell::AppBuilder>()> make_builder;
  std::function<assets::AssetTable()> asset_table;
  ContextBuilder build_context;
  std::size_t context_stack = kContextThreadStack;
  std::FILE* errors = stderr;
  // Shows a fatal start-up line to the user as well; absent: stderr only.
  std::function<void(const std::string&)> show_fatal;
};

RunDependencies program_dependencies();

// Runs the application; answers the process's exit code.
int run_with(RunDependencies dependencies);
int run(int argc, char** argv);

// The arguments after the program's name.
std::vector<std::string_view> arguments_of(int argc, char** argv);

}  // namespace pomizell::app
