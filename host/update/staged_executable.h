// A new executable written beside the one it replaces and put in its place in one rename. Both
// files are reached through the folder opened once and checked: the folder and the executable
// must belong to the user the program runs as and be writable by nobody else. The staged file is
// private, not executable and locked while it is written; dropped uncommitted, it is removed. A
// run that ended without dropping it (a kill) leaves it for `remove_stale_staged_files`. One
// thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/unique_fd.h"
#include "update/self_check.h"
#include "update/update_texts.h"

namespace pomizell::update {

// Staged files are named this prefix and six letters or digits, e.g. "pomizell.update-Q3x9Zk".
inline constexpr std::string_view kStagedNamePrefix = "pomizell.update-";
inline constexpr size_t kStagedNameSuffixLength = 6;

bool is_staged_name(std::string_view name);

// The mode the installed file gets: 0755, masked by the permission bits of the file it replaces.
mode_t installed_mode(mode_t replaced_mode);

class StagedExecutable {
 public:
  static Result<StagedExecutable> create(const std::filesystem::path& target);

  StagedExecutable(StagedExecutable&& other) noexcept;
  StagedExecutable& operator=(StagedExecutable&&) = delete;
  ~StagedExecutable();

  Status write(std::span<const uint8_t> bytes);
  // Reads back exactly `into.size()` written bytes at `offset`; false when there are fewer.
  bool read_at(uint64_t offset, std::span<uint8_t> into) const;
  // Runs the written build once, from the staged file itself, as the self-check asks
  // (update/self_check.h): writing ends here, since a file open for writing cannot be run. Fails
  // with kDoesNotStartHereText when the build does not answer.
  Status check_it_starts(std::chrono::milliseconds limit = kSelfCheckLimit);
  // Flushes the file to disk, gives it the installed mode and renames it over the target.
  Status commit();

  // The staged file's name in the target's folder.
  const std::string& name() const { return name_; }

 private:
  StagedExecutable(UniqueFd folder, std::string target_name, std::string name, UniqueFd file);
  bool still_named_here() const;
  void discard();

  UniqueFd folder_;
  std::string target_name_;
  std::string name_;
  UniqueFd file_;
  bool committed_ = false;
};

// Removes the staged files that earlier runs left beside `target`: only names of the staged
// pattern, only regular files of the running user, only in that folder, never through a link, and
// never one that a running install still holds.
void remove_stale_staged_files(const std::filesystem::path& target);

}  // namespace pomizell::update
