/*
 * Replaces the running process with an executable through `execv`, first marking the descriptors
 * from 3 up close-on-exec so that the new image does not inherit them.
 */
#include "update/process_restart.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace pomizell::update {
namespace {

constexpr unsigned kFirstAfterStandardStreams = 3;

// Every descriptor above the standard streams gets close-on-exec.
void close_on_exec_all_but_standard_streams() {
  if (::close_range(kFirstAfterStandardStreams, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // A kernel before 5.11: each descriptor that /proc lists.
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const int fd = std::atoi(entry->d_name);
    // `atoi` turns "." and ".." into 0, so they fall below 3 and are skipped with the standard
    // streams. The listing's own descriptor is left to `closedir`.
    if (fd < static_cast<int>(kFirstAfterStandardStreams) || fd == ::dirfd(listing)) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) (void)::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  ::closedir(listing);
}

}  // namespace

Status check_restartable(const std::filesystem::path& executable) {
  if (::access(executable.c_str(), X_OK) != 0) return fail(std::string(kRestartFailedText));
  return {};
}

Status replace_process_image(const std::filesystem::path& executable) {
  // `execv` takes non-const argument strings, so the path is copied into a buffer that lives
  // through the call; it also serves as argv[0].
  std::string path = executable.string();
  char* argv[] = {path.data(), nullptr};
  close_on_exec_all_but_standard_streams();
  ::execv(path.c_str(), argv);
  return fail(std::string(kRestartFailedText));
}

}  // namespace pomizell::update
