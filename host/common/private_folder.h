// Folders the program keeps for the user alone. Plain system calls; safe from any thread.
#pragma once

#include <filesystem>

namespace pomizell {

// Makes the folder and any missing parents, each new one readable and writable by the user only
// (0700); folders that exist already are left as they are. True when the folder is there at the
// end.
bool create_private_folders(const std::filesystem::path& folder);

// Whether the folder belongs to the user the program runs as and no one else may write in it, so
// that no one else can plant, swap or remove what the program keeps there.
bool is_own_private_folder(const std::filesystem::path& folder);

}  // namespace pomizell
