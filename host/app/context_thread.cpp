/*
 * Runs a context builder on a temporary thread with a stack size chosen by the caller, waits for
 * it, and reports the outcome as a value.
 */
#include "app/context_thread.h"

#include <pthread.h>

#include <cstring>

namespace pomizell::app {
namespace {

// Lives on the caller's stack and is shared with the thread; the join keeps it alive long enough.
struct ThreadWork {
  assets::AssetTable assets;
  const ContextBuilder* build;
  std::optional<Result<config::AppContext>> result;
};

void* context_thread_main(void* data) {
  auto* work = static_cast<ThreadWork*>(data);
  work->result.emplace(make_context_on_thread(std::move(work->assets), *work->build));
  return nullptr;
}

}  // namespace

Result<config::AppContext> make_context_on_thread(assets::AssetTable assets,
                                                  const ContextBuilder& build) {
  return build(std::move(assets));
}

ContextThreadOutcome build_context_on_thread(assets::AssetTable assets, ContextBuilder build,
                                             std::size_t stack_size) {
  ThreadWork work{std::move(assets), &build, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // The pthread calls return their error number directly, and a rejected size skips thread
  // creation.
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, context_thread_main, &work);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    return {ContextThreadError::kCannotCreateThread, std::strerror(error), std::nullopt};
  }
  pthread_join(thread, nullptr);
  // Tells apart a thread that left no result from a builder that returned an error.
  if (!work.result || !*work.result) {
    return {ContextThreadError::kBuildFailed, work.result ? work.result->error() : "no result",
            std::nullopt};
  }
  return {ContextThreadError::kNone, "", std::move(work.result->value())};
}

}  // namespace pomizell::app
