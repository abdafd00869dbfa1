// Whether the folder where the web views keep their storage takes a write that reaches the disk.
// Web storage accepts every write in memory and its engine writes the disk later, dropping without
// a word what the disk refuses; so the page asks the host after it saves, and the host looks at the
// folder itself: its free room, and a small file of ours made, written and flushed there. Plain
// system calls; safe from any thread. A look can take as long as the disk's flush: never on the UI
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <variant>

#include "shell/shell.h"

namespace pomizell::storage {

enum class StorageState { kWritable, kFull, kReadOnly, kUnwritable };

// The page's name of each state: "ok", "full", "read-only", "unwritable".
std::string_view storage_state_name(StorageState state);

// Free room below which the folder counts as full: the engine rewrites a stored list whole, and its
// journal needs room beside the file.
inline constexpr std::uint64_t kMinimumFreeBytes = std::uint64_t{1} << 20;

struct FolderSpace {
  bool read_only = false;             // the file system is mounted read-only
  std::uint64_t available_bytes = 0;  // free to the user (not the part kept for the system)
};

// The two looks at a folder. Each failure is its errno value.
struct FolderLooks {
  std::function<std::variant<FolderSpace, int>(const std::filesystem::path&)> space;
  // Makes a file of ours in the folder, writes a block into it and flushes it to the disk; the
  // file is gone afterwards, whatever failed. 0 when every step succeeded.
  std::function<int(const std::filesystem::path&)> write;
};

// The looks through the system: statvfs(3), and write and fsync of a probe file made without a
// name (O_TMPFILE) where the file system has that, else under a name of its own that is unlinked
// at once (and once more at the end, should that fail).
const FolderLooks& system_folder_looks();

// The state of the folder, or of its nearest existing parent while the folder is not made yet:
// read-only by its mount, full by its free room, else what the probe file finds. No free room at
// all is left to the probe too: some file systems count none whatever they hold.
StorageState check_storage_folder(const std::filesystem::path& folder,
                                  const FolderLooks& looks = system_folder_looks());

// The state of the web storage folder in the application's data folder (`kWebStorageFolder`).
StorageState check_web_storage(shell::App& app, const FolderLooks& looks = system_folder_looks());

// The state of the run's first check, kept for the rest of the run: the web views opened their
// storage under it, so a page that the host reloads after a start that could not read its storage
// still learns so, though the folder may take writes by then. Safe from any thread.
class FirstStorageState {
 public:
  // The first state this was given; `state` when it is the first.
  StorageState keep(StorageState state);

 private:
  std::mutex mutex_;
  std::optional<StorageState> first_;
};

// The run's: one per process.
FirstStorageState& run_first_storage_state();

}  // namespace pomizell::storage
