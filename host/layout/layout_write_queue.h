// Writes that must not keep their caller waiting: jobs run one after another, in the order they
// were added, on a named writer thread that runs while there is work and ends when the queue is
// empty. The queue's own lock is held only to add or take a job, never while one runs, so the UI
// thread and holders of WindowLayoutDebouncer may add jobs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/result.h"

namespace pomizell::layout {

inline constexpr char kLayoutWriterThreadName[] = "pomizell-layout-writer";

class LayoutWriteQueue {
 public:
  using Job = std::function<Status()>;
  // Called once with the job's result, on the writer thread (at once, on the caller's thread,
  // when no writer thread can be started).
  using Done = std::function<void(const Status&)>;

  LayoutWriteQueue();
  LayoutWriteQueue(const LayoutWriteQueue&) = delete;
  LayoutWriteQueue& operator=(const LayoutWriteQueue&) = delete;

  void push(Job job, Done done);
  // True when every job added so far has run within the limit.
  bool wait_until_idle(std::chrono::milliseconds limit) const;

 private:
  struct Item {
    Job job;
    Done done;
  };
  // Shared with the writer thread, which may outlive a queue the program is done with.
  struct Shared {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Item> items;
    bool writing = false;
  };
  static void write_until_empty(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace pomizell::layout
