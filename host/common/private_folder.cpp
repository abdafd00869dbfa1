#include "common/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace pomizell {

bool create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  std::error_code error;
  return std::filesystem::is_directory(folder, error);
}

}  // namespace pomizell
