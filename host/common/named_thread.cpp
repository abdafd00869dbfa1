#include "common/named_thread.h"

#include "common/thread_name.h"

#include <memory>
#include <system_error>
#include <thread>

namespace pomizell {

bool spawn_named_thread(const std::string& name, std::function<void()> work) {
  try {
    std::thread thread([name, work = std::move(work)] {
      name_current_thread(name);
      work();
    });
    thread.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace pomizell
