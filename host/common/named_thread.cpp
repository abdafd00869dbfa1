/*
 * Runs work on detached threads and counts them in a shared Generation, so that a stop can wait
 * for threads that nobody can join. A spawn joins the current generation, and the thread keeps it
 * in own_generation, where its pauses look for the stop flag. A stop swaps in a fresh generation,
 * then flags the old one and waits for its count to reach zero.
 */
#include "common/named_thread.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "common/thread_name.h"

namespace pomizell {
namespace {

// The named threads started since the last stop: how many still run, and whether they are asked to
// stop.
struct Generation {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t running = 0;
  bool stopping = false;

  void ended() {
    std::lock_guard lock(mutex);
    --running;
    changed.notify_all();
  }
};

struct Generations {
  std::mutex mutex;
  std::shared_ptr<Generation> current = std::make_shared<Generation>();
};

Generations& generations() {
  static Generations* instance = new Generations;  // never destroyed: threads end during exit
  return *instance;
}

std::shared_ptr<Generation> current_generation() {
  std::lock_guard lock(generations().mutex);
  return generations().current;
}

thread_local std::shared_ptr<Generation> own_generation;

}  // namespace

bool spawn_named_thread(const std::string& name, std::function<void()> work) {
  std::shared_ptr<Generation> generation = current_generation();
  {
    // Counted before the thread exists, so a stop on this generation cannot miss a thread that is
    // still starting.
    std::lock_guard lock(generation->mutex);
    ++generation->running;
  }
  try {
    std::thread thread([name, generation, work = std::move(work)]() mutable {
      name_current_thread(name);
      own_generation = generation;
      {
        // Moved into a local that dies with this block, so what the work captured is destroyed
        // before ended() lets a stop return.
        std::function<void()> task = std::move(work);
        task();
      }
      generation->ended();
    });
    thread.detach();
    return true;
  } catch (const std::system_error&) {
    generation->ended();
    return false;
  }
}

bool pause_named_thread(std::chrono::milliseconds delay) {
  const std::shared_ptr<Generation> generation = own_generation;
  if (!generation) {
    std::this_thread::sleep_for(delay);
    return true;
  }
  std::unique_lock lock(generation->mutex);
  // wait_for answers the predicate: false after the full delay, true once stopping is set, even if
  // that was before the pause.
  return !generation->changed.wait_for(lock, delay, [&] { return generation->stopping; });
}

bool stop_named_threads(std::chrono::milliseconds limit) {
  std::shared_ptr<Generation> stopped;
  {
    std::lock_guard lock(generations().mutex);
    stopped = std::exchange(generations().current, std::make_shared<Generation>());
  }
  std::unique_lock lock(stopped->mutex);
  stopped->stopping = true;
  stopped->changed.notify_all();
  return stopped->changed.wait_for(lock, limit, [&] { return stopped->running == 0; });
}

}  // namespace pomizell
