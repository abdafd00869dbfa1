/*
 * Creates a uniquely named folder on construction and deletes its whole tree on destruction,
 * ignoring clean-up errors.
 */
#include "shell/fake/temp_dir.h"

#include <cstdlib>

#include <stdexcept>
#include <string>
#include <system_error>

namespace pomizell::shell {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pomizell-test-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so the buffer must be writable.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them writable so they can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // permissions() follows links and would change a target outside the folder.
    if (it->is_symlink(ignored)) continue;
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace pomizell::shell
