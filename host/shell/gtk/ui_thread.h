// Carrying work to the GTK main thread, and waiting for its answer where needed.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

namespace pomizell::shell::gtk {

class UiThread {
 public:
  // Marks the calling thread as the UI thread (the one that runs the GTK main loop).
  static void claim_current();
  static bool is_current();
  // Queues work for the UI thread; it runs once, from the main loop.
  static void post(std::function<void()> work);

  // Runs work on the UI thread and answers its value: directly when already there, otherwise it
  // waits, so the caller must hold no lock the UI thread may take.
  template <class F>
  static auto run(F&& work) -> std::invoke_result_t<F> {
    using T = std::invoke_result_t<F>;
    if (is_current()) return work();
    auto task = std::make_shared<std::packaged_task<T()>>(std::forward<F>(work));
    std::future<T> answer = task->get_future();
    post([task] { (*task)(); });
    return answer.get();
  }
};

}  // namespace pomizell::shell::gtk
