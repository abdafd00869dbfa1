#include "layout/layout_write_queue.h"

#include <utility>

#include "common/named_thread.h"

namespace pomizell::layout {
namespace {

constexpr char kNotWrittenText[] = "창 배치를 저장하지 못했어요.";

void report(const LayoutWriteQueue::Done& done, const Status& result) {
  if (done) done(result);
}

}  // namespace

LayoutWriteQueue::LayoutWriteQueue() : shared_(std::make_shared<Shared>()) {}

void LayoutWriteQueue::push(Job job, Done done) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->items.push_back({std::move(job), std::move(done)});
    if (shared_->writing) return;
    shared_->writing = true;
  }
  if (spawn_named_thread(kLayoutWriterThreadName,
                         [shared = shared_] { write_until_empty(shared); })) {
    return;
  }
  // No writer: what waits is answered, so that no caller waits for ever.
  std::deque<Item> unwritten;
  {
    std::lock_guard lock(shared_->mutex);
    unwritten.swap(shared_->items);
    shared_->writing = false;
  }
  shared_->idle.notify_all();
  for (Item& item : unwritten) report(item.done, fail(kNotWrittenText));
}

bool LayoutWriteQueue::wait_until_idle(std::chrono::milliseconds limit) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(lock, limit, [this] { return !shared_->writing; });
}

void LayoutWriteQueue::write_until_empty(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    Item item;
    {
      std::lock_guard lock(shared->mutex);
      if (shared->items.empty()) {
        shared->writing = false;
        shared->idle.notify_all();
        return;
      }
      item = std::move(shared->items.front());
      shared->items.pop_front();
    }
    Status result = fail(kNotWrittenText);
    try {
      result = item.job();
    } catch (...) {
      // The job's own guard has marked its lock broken; the caller hears of a failed save.
    }
    try {
      report(item.done, result);
    } catch (...) {
      // A caller that cannot take its answer leaves nothing for the writer to do.
    }
  }
}

}  // namespace pomizell::layout
