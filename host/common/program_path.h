// The path of the program this process runs, as a start-at-login entry or a restart should name
// it. Plain system calls; safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace pomizell {

// The program a link target of /proc/self/exe names. After an install or an update renamed a new
// file over the running one, the kernel names the old file "PATH (deleted)": the program now at
// PATH is the one meant. Nothing when no regular file is there.
std::optional<std::filesystem::path> program_at(std::string_view link_target);

// The program that runs this process, as program_at reads it from /proc/self/exe.
std::optional<std::filesystem::path> running_program_path();

}  // namespace pomizell
