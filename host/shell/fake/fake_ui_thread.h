// A stand-in for the shell's UI thread: one dedicated thread that runs posted work in order.
// Work from other threads is carried to it and waited for, as the real shell does, so a caller
// that waits for it while holding a lock the UI thread needs deadlocks here too. Such a wait is
// not left to hang: after the answer limit the process aborts with a message saying so.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace pomizell::shell {

class FakeUiThread {
 public:
  explicit FakeUiThread(std::chrono::milliseconds answer_limit = std::chrono::seconds(10));
  // Runs the work still queued, then ends the thread.
  ~FakeUiThread();
  FakeUiThread(const FakeUiThread&) = delete;
  FakeUiThread& operator=(const FakeUiThread&) = delete;

  void post(std::function<void()> work);
  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_id_.load(); }

  // Runs the work on the UI thread and returns its result; on the UI thread itself it runs at once.
  template <class F>
  std::invoke_result_t<F&> call(F&& work) {
    if (on_ui_thread()) return work();
    using R = std::invoke_result_t<F&>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
    std::future<R> answer = task->get_future();
    post([task] { (*task)(); });
    wait_for_answer(answer);
    return answer.get();
  }

  // Waits until all work posted before this call, and all work that work posted, has run.
  void drain();

 private:
  void run();
  template <class R>
  void wait_for_answer(std::future<R>& answer) {
    if (answer.wait_for(answer_limit_) != std::future_status::ready) abort_unanswered();
  }
  [[noreturn]] void abort_unanswered() const;

  const std::chrono::milliseconds answer_limit_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  bool running_work_ = false;
  bool stopping_ = false;
  std::atomic<std::thread::id> ui_thread_id_{};
  std::thread thread_;
};

}  // namespace pomizell::shell
