/*
 * Runs queued work one piece at a time on a single thread, in the order posted. post() and the
 * destructor change the queue or the stop flag under the mutex and then wake run(); drain() waits
 * for run() to report an empty queue with nothing in progress.
 */
#include "shell/fake/fake_ui_thread.h"

#include <cstdio>
#include <cstdlib>

namespace pomizell::shell {

FakeUiThread::FakeUiThread(std::chrono::milliseconds answer_limit)
    : answer_limit_(answer_limit), thread_([this] { run(); }) {}

FakeUiThread::~FakeUiThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  thread_.join();
}

void FakeUiThread::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  work_ready_.notify_all();
}

void FakeUiThread::drain() {
  if (on_ui_thread()) return;
  std::unique_lock lock(mutex_);
  const bool idle =
      idle_.wait_for(lock, answer_limit_, [this] { return queue_.empty() && !running_work_; });
  if (!idle) abort_unanswered();
}

void FakeUiThread::run() {
  ui_thread_id_.store(std::this_thread::get_id());
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // A stop request ends the thread only once the queue is empty.
    if (queue_.empty()) return;
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    running_work_ = true;
    lock.unlock();
    work();
    // Frees the work's captures while the mutex is released, so their destructors may post.
    work = nullptr;
    lock.lock();
    running_work_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

void FakeUiThread::abort_unanswered() const {
  std::fprintf(stderr,
               "fake UI thread: no answer within %lld ms; is a thread waiting for the UI thread "
               "while holding a lock the UI thread needs?\n",
               static_cast<long long>(answer_limit_.count()));
  std::abort();
}

}  // namespace pomizell::shell
