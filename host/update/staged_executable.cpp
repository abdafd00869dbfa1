#include "update/staged_executable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace pomizell::update {
namespace {

constexpr mode_t kDefaultMode = 0755;

Status failed() { return fail(std::string(kInstallFailedText)); }

bool sync_directory(const std::filesystem::path& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace

Result<StagedExecutable> StagedExecutable::create(const std::filesystem::path& target) {
  std::string pattern = target.string() + ".update-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemp makes the file with mode 0600: nobody can run it before it is verified.
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return failed().failure();
  return StagedExecutable(target, std::filesystem::path(name.data()), fd);
}

StagedExecutable::StagedExecutable(std::filesystem::path target, std::filesystem::path path, int fd)
    : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}

StagedExecutable::StagedExecutable(StagedExecutable&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      fd_(other.fd_),
      committed_(other.committed_) {
  other.fd_ = -1;
  other.committed_ = true;
}

StagedExecutable::~StagedExecutable() {
  if (!committed_) discard();
}

void StagedExecutable::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
}

Status StagedExecutable::write(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return failed();
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return failed();
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return {};
}

Status StagedExecutable::commit() {
  if (fd_ < 0 || committed_) return failed();
  struct stat current {};
  mode_t mode = ::stat(target_.c_str(), &current) == 0 ? (current.st_mode & 07777) : kDefaultMode;
  if (::fsync(fd_) != 0 || ::fchmod(fd_, mode) != 0) return failed();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return failed();
  if (::rename(path_.c_str(), target_.c_str()) != 0) return failed();
  committed_ = true;
  // The rename itself is durable only once the directory is flushed; it has happened either way.
  (void)sync_directory(target_.parent_path().empty() ? "." : target_.parent_path());
  return {};
}

}  // namespace pomizell::update
