/*
 * Cuts the name to a limit chosen at compile time before handing it to pthreads, and reads it back
 * through a buffer with one more byte for the terminator.
 */
#include "common/thread_name.h"

#include <pthread.h>

#include <array>

namespace pomizell {

namespace {

#if defined(__linux__)
constexpr std::size_t kMaxNameBytes = 15;
#else
constexpr std::size_t kMaxNameBytes = 63;
#endif

}  // namespace

void name_current_thread(std::string_view name) {
  // A string_view need not end in a NUL, which the C call needs.
  const std::string fitting(name.substr(0, kMaxNameBytes));
#if defined(__APPLE__)
  pthread_setname_np(fitting.c_str());
#else
  pthread_setname_np(pthread_self(), fitting.c_str());
#endif
}

std::string current_thread_name() {
  std::array<char, kMaxNameBytes + 1> buffer{};
  if (pthread_getname_np(pthread_self(), buffer.data(), buffer.size()) != 0) return {};
  return buffer.data();
}

}  // namespace pomizell
