// Reading and replacing small files that the program keeps for itself, so that a hostile or broken
// path cannot hang or flood a reader, and a power loss cannot leave a half-written file behind.
// Plain system calls; safe from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pomizell {

// The whole content of a regular file of at most `max_bytes` bytes. Anything else reads as
// nothing: a missing file, a folder, a FIFO or a device (never waited on), a larger file, or a
// file that grows past the limit while being read.
std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes);

// A fresh run of characters that makes a temporary name hard to guess.
std::string random_temp_suffix();
// Whether `name` is `prefix` followed by a suffix of the form random_temp_suffix gives.
bool is_temp_name(std::string_view name, std::string_view prefix);

// Flushes a descriptor to the disk as fsync does (0, or -1 with errno set).
using SyncFile = std::function<int(int fd)>;
int sync_file(int fd);

struct ReplaceOptions {
  std::function<std::string()> suffix = random_temp_suffix;
  SyncFile sync = sync_file;
};

// Writes the text to a new temporary file in the folder of `file` and flushes it to the disk,
// renames it over `file`, then flushes the folder, so that after a crash `file` holds either the
// old or the new text whole. The temporary file is `temp_prefix` followed by `suffix()`, made
// exclusively (mode 0600, never through a link or over anything already there); a name that is
// taken is passed over for the next one. On a failure before the rename the temporary file is
// removed and `file` is left as it was; when only the folder's flush fails, `file` holds the new
// text but may lose it to a power loss.
enum class ReplaceResult { kReplaced, kWriteFailed, kRenameFailed, kFolderSyncFailed };
ReplaceResult replace_file_durably(const std::filesystem::path& file, std::string_view temp_prefix,
                                   const std::string& text, const ReplaceOptions& options = {});

// Removes from the folder the temporary files that a run killed in the middle of a replace left
// behind: regular files of this user whose names are `temp_prefix` and a random suffix. Links,
// folders and other users' files stay. Returns how many it removed.
std::size_t remove_stale_temp_files(const std::filesystem::path& folder,
                                    std::string_view temp_prefix);

}  // namespace pomizell
