#include "common/durable_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <utility>

#include "common/unique_fd.h"

namespace pomizell {
namespace {

namespace fs = std::filesystem;

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Tries this many names before it gives up: a clash of two random names is already unlikely.
constexpr int kTempNameAttempts = 16;

struct TempFile {
  UniqueFd fd;
  std::string name;  // within the folder
};

// O_EXCL fails on any entry of that name, a link (dangling or not) included, and O_NOFOLLOW makes
// sure that no link is followed should it be there.
std::optional<TempFile> create_temp_file(int folder, std::string_view prefix,
                                         const std::function<std::string()>& suffix) {
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    std::string name = std::string(prefix) + suffix();
    int fd = -1;
    do {
      fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return TempFile{UniqueFd(fd), std::move(name)};
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool write_synced(UniqueFd& out, const std::string& text, const SyncFile& sync) {
  if (!write_all(out.get(), text)) return false;
  if (sync(out.get()) != 0) return false;
  return out.reset();
}

constexpr std::string_view kSuffixAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 12;

}  // namespace

std::optional<std::string> read_regular_file(const fs::path& path, std::size_t max_bytes) {
  // Non-blocking, so that opening a FIFO returns at once; the type is checked before any read.
  UniqueFd in(open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!in) return std::nullopt;
  struct stat info {};
  if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > max_bytes) return std::nullopt;

  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[64 * 1024];
  for (;;) {
    // Up to one byte past the limit, which shows a file that grew meanwhile.
    const std::size_t room = std::min(sizeof chunk, max_bytes + 1 - text.size());
    ssize_t n = ::read(in.get(), chunk, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
    if (text.size() > max_bytes) return std::nullopt;
  }
}

std::string random_temp_suffix() {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixAlphabet.size() - 1);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kSuffixAlphabet[pick(random)];
  return suffix;
}

bool is_temp_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  const std::string_view suffix = name.substr(prefix.size());
  return suffix.size() == kSuffixLength &&
         suffix.find_first_not_of(kSuffixAlphabet) == std::string_view::npos;
}

int sync_file(int fd) {
  int result = -1;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

ReplaceResult replace_file_durably(const fs::path& file, std::string_view temp_prefix,
                                   const std::string& text, const ReplaceOptions& options) {
  const fs::path folder_path = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  // Everything below happens in the folder opened here, whatever its path names meanwhile.
  UniqueFd folder(open_retrying(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return ReplaceResult::kWriteFailed;
  std::optional<TempFile> temp = create_temp_file(folder.get(), temp_prefix, options.suffix);
  if (!temp) return ReplaceResult::kWriteFailed;
  if (!write_synced(temp->fd, text, options.sync)) {
    (void)::unlinkat(folder.get(), temp->name.c_str(), 0);
    return ReplaceResult::kWriteFailed;
  }
  if (::renameat(folder.get(), temp->name.c_str(), folder.get(), file.filename().c_str()) != 0) {
    (void)::unlinkat(folder.get(), temp->name.c_str(), 0);
    return ReplaceResult::kRenameFailed;
  }
  // The rename is only on the disk once the folder's own entry list is.
  if (options.sync(folder.get()) != 0) return ReplaceResult::kFolderSyncFailed;
  return ReplaceResult::kReplaced;
}

std::size_t remove_stale_temp_files(const fs::path& folder_path, std::string_view temp_prefix) {
  UniqueFd folder(open_retrying(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return 0;
  // The listing takes a descriptor of its own; `folder` stays ours for the calls below.
  UniqueFd listed(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
  if (!listed) return 0;
  DIR* listing = ::fdopendir(listed.get());
  if (listing == nullptr) return 0;
  (void)listed.release();
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (!is_temp_name(entry->d_name, temp_prefix)) continue;
    struct stat info {};
    if (::fstatat(folder.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    if (::unlinkat(folder.get(), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

}  // namespace pomizell
