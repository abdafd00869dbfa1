// Builds the application context on a thread of its own with a large stack, and waits for it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "common/result.h"
#include "config/app_context.h"

namespace pomizell::app {

inline constexpr std::size_t kContextThreadStack = std::size_t{8} << 20;

using ContextBuilder = std::function<Result<config::AppContext>(assets::AssetTable)>;

enum class ContextThreadError { kNone, kCannotCreateThread, kBuildFailed };

struct ContextThreadOutcome {
  ContextThreadError error = ContextThreadError::kNone;
  std::string reason;  // the builder's failure text, or the system's reason for the thread
  std::optional<config::AppContext> context;
};

// The body of the context thread: builds the context from the asset table it is given.
Result<config::AppContext> make_context_on_thread(assets::AssetTable assets,
                                                  const ContextBuilder& build);

// Runs `make_context_on_thread` on a new thread with a stack of `stack_size` bytes and joins it.
ContextThreadOutcome build_context_on_thread(assets::AssetTable assets, ContextBuilder build,
                                             std::size_t stack_size = kContextThreadStack);

}  // namespace pomizell::app
