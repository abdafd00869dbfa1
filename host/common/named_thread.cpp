#include "common/named_thread.h"

#include <pthread.h>

#include <memory>
#include <system_error>
#include <thread>

namespace pomizell {

bool spawn_named_thread(const std::string& name, std::function<void()> work) {
  try {
    std::thread thread([name, work = std::move(work)] {
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      work();
    });
    thread.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace pomizell
