#include "layout/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace pomizell::layout {
namespace {

namespace fs = std::filesystem;

// Closes the descriptor it owns.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now and tells whether the close itself went well (it may report a failed write).
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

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

bool write_synced(const fs::path& path, const std::string& text) {
  Descriptor out(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out) return false;
  if (!write_all(out.get(), text)) return false;
  if (::fsync(out.get()) != 0) return false;
  return out.close();
}

// The rename is only on the disk once the folder's own entry list is.
void sync_folder(const fs::path& folder) {
  Descriptor dir(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) (void)::fsync(dir.get());
}

bool rename_over(const fs::path& temp, const fs::path& file) {
  std::error_code error;
  fs::rename(temp, file, error);
  if (!error) return true;
  fs::remove(file, error);
  error.clear();
  fs::rename(temp, file, error);
  return !error;
}

}  // namespace

std::optional<std::string> read_regular_file(const fs::path& path, std::size_t max_bytes) {
  // Non-blocking, so that opening a FIFO returns at once; the type is checked before any read.
  Descriptor in(open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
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

ReplaceResult replace_file_durably(const fs::path& temp, const fs::path& file,
                                   const std::string& text) {
  if (!write_synced(temp, text)) return ReplaceResult::kWriteFailed;
  if (!rename_over(temp, file)) return ReplaceResult::kRenameFailed;
  sync_folder(file.parent_path());
  return ReplaceResult::kReplaced;
}

}  // namespace pomizell::layout
