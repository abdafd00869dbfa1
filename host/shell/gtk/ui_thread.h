// Carrying work to the GTK main thread, and waiting for its answer where needed. Safe from any
// thread; waits end at once when the main loop has ended.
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
  // Carries work to the UI thread; it runs once: at once when called there, otherwise from the
  // main loop. Once the loop has ended (close), work is dropped without running.
  static void post(std::function<void()> work);
  // Like post, but never at once, also on the UI thread: the work runs from the main loop after the
  // caller has returned (for work that must not run inside the signal emission that asks for it).
  static void defer(std::function<void()> work);
  // Called on the UI thread when its main loop has ended: work still queued is dropped, and from
  // now on run() from another thread fails at once instead of waiting for a loop that is gone.
  static void close();
  static bool is_closed();

  // Runs work on the UI thread and answers its value: directly when already there, otherwise it
  // waits, so the caller must hold no lock the UI thread may take. Throws std::future_error when
  // the loop has ended before the work ran.
  template <class F>
  static auto run(F&& work) -> std::invoke_result_t<F> {
    using T = std::invoke_result_t<F>;
    if (is_current()) return work();
    if (is_closed()) throw std::future_error(std::future_errc::broken_promise);
    auto task = std::make_shared<std::packaged_task<T()>>(std::forward<F>(work));
    std::future<T> answer = task->get_future();
    // The queue holds the only reference: dropping the work breaks the promise and wakes us.
    post([task = std::move(task)] { (*task)(); });
    return answer.get();
  }
};

}  // namespace pomizell::shell::gtk
