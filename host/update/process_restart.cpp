#include "update/process_restart.h"

#include <unistd.h>

#include <string>
#include <system_error>

namespace pomizell::update {

Result<std::filesystem::path> running_executable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return fail(std::string(kRestartFailedText));
  return path;
}

Status check_restartable(const std::filesystem::path& executable) {
  if (::access(executable.c_str(), X_OK) != 0) return fail(std::string(kRestartFailedText));
  return {};
}

Status replace_process_image(const std::filesystem::path& executable) {
  std::string path = executable.string();
  char* argv[] = {path.data(), nullptr};
  ::execv(path.c_str(), argv);
  return fail(std::string(kRestartFailedText));
}

}  // namespace pomizell::update
