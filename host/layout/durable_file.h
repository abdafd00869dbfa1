// Reading and replacing small files that the program keeps for itself, so that a hostile or broken
// path cannot hang or flood a reader, and a power loss cannot leave a half-written file behind.
// Plain system calls; safe from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace pomizell::layout {

// The whole content of a regular file of at most `max_bytes` bytes. Anything else reads as
// nothing: a missing file, a folder, a FIFO or a device (never waited on), a larger file, or a
// file that grows past the limit while being read.
std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t max_bytes);

// Writes the text to `temp` and flushes it to the disk, renames `temp` over `file`, then flushes
// the folder, so that after a crash `file` holds either the old or the new text whole. Where the
// rename cannot replace what is there, that is deleted and the rename tried once more.
enum class ReplaceResult { kReplaced, kWriteFailed, kRenameFailed };
ReplaceResult replace_file_durably(const std::filesystem::path& temp,
                                   const std::filesystem::path& file, const std::string& text);

}  // namespace pomizell::layout
