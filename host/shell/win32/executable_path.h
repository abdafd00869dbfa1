// The full path of this process's executable.
#pragma once

#include <filesystem>
#include <optional>

namespace pomizell::shell::win32 {

std::optional<std::filesystem::path> executable_path();

}  // namespace pomizell::shell::win32
