/*
 * Builds a replacement executable under a random name in the target's folder and renames it over
 * the target. A caller creates the staged file, writes it, may read it back and run its
 * self-check, then commits. These steps share one folder descriptor, so both names are looked up
 * in the same directory even if its path changes meanwhile. Once `committed_` is set, further
 * steps fail and the destructor leaves the folder alone. The lock on the staged file is what tells
 * the cleanup of leftovers that an install is still at work.
 */
#include "update/staged_executable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

namespace pomizell::update {
namespace {

constexpr mode_t kInstalledMode = 0755;
// While the self-check runs it: still nobody else's.
constexpr mode_t kSelfCheckMode = 0700;
constexpr int kNameAttempts = 16;
constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

Failure install_failed() { return fail(std::string(kInstallFailedText)); }
Failure unsafe_place() { return fail(std::string(kUnsafeInstallPlaceText)); }

// Mode 0755 passes; 0775 does not, because its group-write bit (020) would let another account
// change the file.
bool owned_by_us_alone(const struct stat& info) {
  return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// An inode number is unique only within its device, so both have to match.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder and the executable in it may be changed by the running user only; the executable is
// a regular file, not a link. Answers the executable's mode.
Result<mode_t> check_install_place(int folder, const std::string& target_name) {
  struct stat folder_info {};
  struct stat target_info {};
  if (::fstat(folder, &folder_info) != 0 ||
      ::fstatat(folder, target_name.c_str(), &target_info, AT_SYMLINK_NOFOLLOW) != 0) {
    return install_failed();
  }
  // The target was looked up without following links, so a symbolic link shows up here as a link
  // and is refused even when it leads to a regular file.
  if (!S_ISDIR(folder_info.st_mode) || !S_ISREG(target_info.st_mode) ||
      !owned_by_us_alone(folder_info) || !owned_by_us_alone(target_info)) {
    return unsafe_place();
  }
  return target_info.st_mode;
}

std::string random_staged_name() {
  // `sodium_init` answers 1 when the library is already initialised, so only a negative result is
  // a failure. The empty name tells `create` about it.
  if (sodium_init() < 0) return {};
  std::string name(kStagedNamePrefix);
  for (size_t i = 0; i < kStagedNameSuffixLength; ++i) {
    // `randombytes_uniform` picks each of the 62 letters with equal chance; six of them give about
    // 56.8 billion names, so a collision is rare.
    name += kNameLetters[randombytes_uniform(static_cast<uint32_t>(kNameLetters.size()))];
  }
  return name;
}

UniqueFd open_folder(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  // A bare file name such as "pomizell" has an empty parent path, which `open` would refuse; it
  // means the current directory.
  if (folder.empty()) folder = ".";
  return UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Removes `name` from the folder when it is a staged file that nobody writes now.
void remove_if_stale(int folder, const char* name) {
  struct stat named {};
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
      named.st_uid != ::geteuid()) {
    return;
  }
  // Between the look at the name and this open, something else may have taken the name. O_NONBLOCK
  // keeps a pipe put there from hanging the call, O_NOFOLLOW refuses a link, and the comparison
  // below catches any other file.
  UniqueFd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat opened {};
  if (!file || ::fstat(file.get(), &opened) != 0 || !same_file(named, opened)) return;
  // A running install holds its staged file locked.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
  (void)::unlinkat(folder, name, 0);
}

}  // namespace

bool is_staged_name(std::string_view name) {
  if (!name.starts_with(kStagedNamePrefix)) return false;
  std::string_view suffix = name.substr(kStagedNamePrefix.size());
  if (suffix.size() != kStagedNameSuffixLength) return false;
  for (char c : suffix) {
    if (kNameLetters.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Bits the old file lacked are not added: replacing a 0700 file gives 0755 & 0700 = 0700. The
// file-type bits that `st_mode` also carries drop out.
mode_t installed_mode(mode_t replaced_mode) { return kInstalledMode & replaced_mode & 0777; }

Result<StagedExecutable> StagedExecutable::create(const std::filesystem::path& target) {
  UniqueFd folder = open_folder(target);
  if (!folder) return install_failed();
  std::string target_name = target.filename().string();
  if (auto place = check_install_place(folder.get(), target_name); !place) return place.failure();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = random_staged_name();
    if (name.empty()) return install_failed();
    // Private and not executable: nobody can run it before it is verified.
    UniqueFd file(::openat(folder.get(), name.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    // O_EXCL makes an existing name fail with EEXIST instead of opening somebody's file, so
    // another random name is tried, up to `kNameAttempts` times.
    if (!file && errno == EEXIST) continue;
    if (!file) return install_failed();
    // From here the object owns the file, so a failed lock below removes it through the
    // destructor. Moving `folder` and `target_name` inside the loop is sound because both ways on
    // from here return.
    StagedExecutable staged(std::move(folder), std::move(target_name), std::move(name),
                            std::move(file));
    if (::flock(staged.file_.get(), LOCK_EX | LOCK_NB) != 0) return install_failed();
    return Result<StagedExecutable>(std::move(staged));
  }
  return install_failed();
}

StagedExecutable::StagedExecutable(UniqueFd folder, std::string target_name, std::string name,
                                   UniqueFd file)
    : folder_(std::move(folder)),
      target_name_(std::move(target_name)),
      name_(std::move(name)),
      file_(std::move(file)) {}

StagedExecutable::StagedExecutable(StagedExecutable&& other) noexcept
    : folder_(std::move(other.folder_)),
      target_name_(std::move(other.target_name_)),
      name_(std::move(other.name_)),
      file_(std::move(other.file_)),
      committed_(other.committed_) {
  // The moved-from object counts as committed, so its destructor does not try to discard a file
  // that now belongs to this one.
  other.committed_ = true;
}

StagedExecutable::~StagedExecutable() {
  if (!committed_) discard();
}

bool StagedExecutable::still_named_here() const {
  struct stat named {};
  struct stat opened {};
  return ::fstatat(folder_.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(file_.get(), &opened) == 0 && same_file(named, opened);
}

void StagedExecutable::discard() {
  // The name is unlinked only while it still leads to the file opened here; a file that somebody
  // else put under that name stays.
  if (folder_ && file_ && still_named_here()) (void)::unlinkat(folder_.get(), name_.c_str(), 0);
  file_.reset();
}

Status StagedExecutable::write(std::span<const uint8_t> bytes) {
  if (!file_ || committed_) return install_failed();
  // One `write` may take fewer bytes than offered, so the span shrinks by what was taken until
  // nothing is left. An empty span succeeds at once.
  while (!bytes.empty()) {
    ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return install_failed();
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return {};
}

bool StagedExecutable::read_at(uint64_t offset, std::span<uint8_t> into) const {
  if (!file_ || committed_) return false;
  while (!into.empty()) {
    // Checked on each round, since `offset` grows: a value above the largest `off_t` would turn
    // negative in the cast.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    ssize_t got = ::pread(file_.get(), into.data(), into.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the end of the file came before `into` was full, which counts as a failure just
    // like a read error.
    if (got <= 0) return false;
    into = into.subspan(static_cast<size_t>(got));
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// Swaps the writing descriptor for a read-only one before the run. Afterwards `write` fails, while
// `read_at` and `commit` still work, since reading, flushing and changing the mode need no write
// access.
Status StagedExecutable::check_it_starts(std::chrono::milliseconds limit) {
  if (!file_ || committed_) return install_failed();
  if (::fchmod(file_.get(), kSelfCheckMode) != 0) return install_failed();
  UniqueFd reader(
      ::openat(folder_.get(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  struct stat read_here {};
  struct stat written_here {};
  // The file is reopened by name, and the name may have been given to another file since; only the
  // very file that was written may go on to be run.
  if (!reader || ::fstat(reader.get(), &read_here) != 0 ||
      ::fstat(file_.get(), &written_here) != 0 || !same_file(read_here, written_here)) {
    return install_failed();
  }
  // The lock goes with the descriptor that held it; the reading one takes it again.
  file_ = std::move(reader);
  if (::flock(file_.get(), LOCK_EX | LOCK_NB) != 0) return install_failed();
  return check_answers_self_check(file_.get(), limit);
}

Status StagedExecutable::commit() {
  if (!file_ || committed_) return install_failed();
  // The folder and the target are checked again because they may have changed since `create`; this
  // also takes the target's mode as it is now.
  auto replaced_mode = check_install_place(folder_.get(), target_name_);
  if (!replaced_mode) return replaced_mode.failure();
  // The contents reach the disk before the rename, so that a crash cannot leave the target's name
  // on a half-written file. The name is compared last, as close to the rename as possible.
  if (::fsync(file_.get()) != 0 || ::fchmod(file_.get(), installed_mode(*replaced_mode)) != 0 ||
      !still_named_here()) {
    return install_failed();
  }
  if (::renameat(folder_.get(), name_.c_str(), folder_.get(), target_name_.c_str()) != 0) {
    return install_failed();
  }
  // The staged name no longer exists after the rename, so the destructor must not look for it.
  committed_ = true;
  file_.reset();
  // The rename itself is durable only once the folder is flushed; it has happened either way.
  (void)::fsync(folder_.get());
  return {};
}

void remove_stale_staged_files(const std::filesystem::path& target) {
  UniqueFd folder = open_folder(target);
  if (!folder) return;
  // The listing gets a descriptor of its own; the folder's stays for the *at calls.
  DIR* listing = ::fdopendir(::dup(folder.get()));
  if (listing == nullptr) return;
  // Names are gathered first and removed after the listing is closed, because deleting entries
  // while reading a directory may change what the listing returns.
  std::vector<std::string> staged;
  while (const dirent* entry = ::readdir(listing)) {
    if (is_staged_name(entry->d_name)) staged.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& name : staged) remove_if_stale(folder.get(), name.c_str());
}

}  // namespace pomizell::update
