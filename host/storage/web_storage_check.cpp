#include "storage/web_storage_check.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "common/durable_file.h"
#include "common/unique_fd.h"

namespace pomizell::storage {
namespace {

namespace fs = std::filesystem;

std::variant<FolderSpace, int> folder_space(const fs::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return errno;
  return FolderSpace{(info.f_flag & ST_RDONLY) != 0,
                     static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize};
}

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Errors of an unnamed file (O_TMPFILE) that mean the file system, or the kernel, has none.
bool has_no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR; }

// A probe file made under a name: removed at once, so that no run, however it ends, leaves it
// behind; where that fails, once more on the way out.
class NamedProbe {
 public:
  NamedProbe(int dir, std::string name) : dir_(dir), name_(std::move(name)) {}
  ~NamedProbe() { (void)remove(); }
  NamedProbe(const NamedProbe&) = delete;
  NamedProbe& operator=(const NamedProbe&) = delete;

  // 0 once the name is gone.
  int remove() {
    if (name_.empty()) return 0;
    if (::unlinkat(dir_, name_.c_str(), 0) != 0) return errno;
    name_.clear();
    return 0;
  }

 private:
  int dir_;
  std::string name_;
};

int write_probe_file(const fs::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return errno;
  // Without a name, the file has nothing to stay behind under.
  UniqueFd file(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  std::optional<NamedProbe> named;
  if (!file) {
    if (!has_no_unnamed_files(errno)) return errno;
    const std::string name = ".pomizell-write-probe-" + random_temp_suffix();
    file = UniqueFd(::openat(dir.get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return errno;
    named.emplace(dir.get(), name);
    (void)named->remove();
  }
  static const std::array<char, 4096> kBlock{};
  if (int failed = write_all(file.get(), kBlock.data(), kBlock.size())) return failed;
  if (::fsync(file.get()) != 0) return errno;
  if (!file.reset()) return errno;
  // A name that cannot be removed is a folder that does not take the engine's own removals.
  if (named) return named->remove();
  return 0;
}

StorageState state_of_failure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return StorageState::kFull;
    case EROFS:
    case EACCES:
    case EPERM:
      return StorageState::kReadOnly;
    default:
      return StorageState::kUnwritable;
  }
}

fs::path nearest_existing_folder(fs::path folder) {
  std::error_code error;
  while (!fs::is_directory(folder, error) && folder.has_relative_path()) {
    folder = folder.parent_path();
  }
  return folder;
}

}  // namespace

std::string_view storage_state_name(StorageState state) {
  switch (state) {
    case StorageState::kWritable:
      return "ok";
    case StorageState::kFull:
      return "full";
    case StorageState::kReadOnly:
      return "read-only";
    case StorageState::kUnwritable:
      break;
  }
  return "unwritable";
}

const FolderLooks& system_folder_looks() {
  static const FolderLooks looks{folder_space, write_probe_file};
  return looks;
}

StorageState check_storage_folder(const fs::path& folder, const FolderLooks& looks) {
  const fs::path target = nearest_existing_folder(folder);
  auto space = looks.space(target);
  if (const int* error = std::get_if<int>(&space)) return state_of_failure(*error);
  const FolderSpace& room = std::get<FolderSpace>(space);
  if (room.read_only) return StorageState::kReadOnly;
  // No free room at all may also be a file system that does not count it (some FUSE ones answer
  // 0 whatever they hold): there the probe tells.
  if (room.available_bytes < kMinimumFreeBytes && room.available_bytes != 0) {
    return StorageState::kFull;
  }
  if (int error = looks.write(target)) return state_of_failure(error);
  return StorageState::kWritable;
}

StorageState FirstStorageState::keep(StorageState state) {
  std::lock_guard lock(mutex_);
  if (!first_) first_ = state;
  return *first_;
}

FirstStorageState& run_first_storage_state() {
  static FirstStorageState first;
  return first;
}

StorageState check_web_storage(shell::App& app, const FolderLooks& looks) {
  Result<fs::path> data_dir = app.app_data_dir();
  if (!data_dir) return StorageState::kUnwritable;
  return check_storage_folder(*data_dir / shell::kWebStorageFolder, looks);
}

}  // namespace pomizell::storage
