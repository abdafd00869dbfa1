// Folders the program keeps for the user alone. Plain system calls; safe from any thread.
#pragma once

#include <filesystem>

namespace pomizell {

// Makes the folder and any missing parents, each new one readable and writable by the user only
// (0700); folders that exist already are left as they are. True when the folder is there at the
// end.
bool create_private_folders(const std::filesystem::path& folder);

}  // namespace pomizell
