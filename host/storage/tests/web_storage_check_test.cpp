/*
 * Tests how a folder's free space and a trial write become one storage state. Scripted answers
 * cover the combinations, including disk errors that are hard to produce, and record which folders
 * were asked about. Other tests run the real probe on temporary folders, one made append-only, one
 * without write permission, and on a tiny tmpfs. Those that need root, or must not have it, skip
 * themselves where the conditions are missing.
 */
#include "storage/web_storage_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "shell/fake/fake_app.h"
#include "shell/fake/temp_dir.h"

namespace pomizell::storage {
namespace {

namespace fs = std::filesystem;

// Looks that answer as told and record the folders they were asked about.
struct ScriptedLooks {
  // Either the measured space or the error number of a failed measurement. In write, 0 stands for
  // a probe that landed and any other value is its error number.
  std::variant<FolderSpace, int> space = FolderSpace{false, kMinimumFreeBytes * 8};
  int write = 0;
  std::vector<fs::path> spaced;
  std::vector<fs::path> written;

  // The functions keep a pointer to this object, so it has to stay in place and outlive them.
  FolderLooks looks() {
    return {[this](const fs::path& folder) {
              spaced.push_back(folder);
              return space;
            },
            [this](const fs::path& folder) {
              written.push_back(folder);
              return write;
            }};
  }
};

constexpr FolderSpace kRoomy{false, kMinimumFreeBytes * 8};

// Checks the state and also whether the probe ran. A read-only mount, too little counted room or a
// failed measurement settles the answer without a write. A count of exactly 0 does not: some file
// systems do not count their room, so there the probe decides between full and writable.
TEST(WebStorageCheckTest, TellsFullReadOnlyAndWritableFoldersApart) {
  struct Case {
    const char* what;
    std::variant<FolderSpace, int> space;
    int write;
    StorageState expected;
    bool writes;  // whether the probe file is tried at all
  } cases[] = {
      {"room and a probe that lands", kRoomy, 0, StorageState::kWritable, true},
      {"no room counted, and the probe finds none", FolderSpace{false, 0}, ENOSPC,
       StorageState::kFull, true},
      {"no room counted by a file system that does not count it, but a probe that lands",
       FolderSpace{false, 0}, 0, StorageState::kWritable, true},
      {"less room than a list's rewrite", FolderSpace{false, kMinimumFreeBytes - 1}, 0,
       StorageState::kFull, false},
      {"room counted, but the probe finds none", kRoomy, ENOSPC, StorageState::kFull, true},
      {"the user's quota spent", kRoomy, EDQUOT, StorageState::kFull, true},
      {"mounted read-only", FolderSpace{true, kMinimumFreeBytes * 8}, 0, StorageState::kReadOnly,
       false},
      {"a read-only bind mount", kRoomy, EROFS, StorageState::kReadOnly, true},
      {"a folder the user may not write", kRoomy, EACCES, StorageState::kReadOnly, true},
      {"a disk that fails", kRoomy, EIO, StorageState::kUnwritable, true},
      {"statvfs fails", EIO, 0, StorageState::kUnwritable, false},
  };
  shell::TempDir dir;
  for (const Case& c : cases) {
    // The two empty lists are fresh for each case, so the number of probes below belongs to this
    // case alone.
    ScriptedLooks scripted{c.space, c.write, {}, {}};
    EXPECT_EQ(check_storage_folder(dir.path(), scripted.looks()), c.expected) << c.what;
    EXPECT_EQ(scripted.written.size(), c.writes ? 1u : 0u) << c.what;
  }
}

TEST(WebStorageCheckTest, NamesEachStateForThePage) {
  EXPECT_EQ(storage_state_name(StorageState::kWritable), "ok");
  EXPECT_EQ(storage_state_name(StorageState::kFull), "full");
  EXPECT_EQ(storage_state_name(StorageState::kReadOnly), "read-only");
  EXPECT_EQ(storage_state_name(StorageState::kUnwritable), "unwritable");
}

// One set of looks serves all the calls, so its lists show the order of the folders: the data
// folder while the web storage folder is missing, then that folder once it exists.
TEST(WebStorageCheckTest, LooksAtTheWebStorageFolderOrItsNearestParentUntilItIsMade) {
  shell::FakeApp app;
  const fs::path data = app.temp_root() / "data" / "com.example.app";
  fs::create_directories(data);
  app.set_app_data_dir(data);
  ScriptedLooks scripted;

  EXPECT_EQ(check_web_storage(app, scripted.looks()), StorageState::kWritable);
  fs::create_directory(data / shell::kWebStorageFolder);
  EXPECT_EQ(check_web_storage(app, scripted.looks()), StorageState::kWritable);
  EXPECT_EQ(scripted.spaced, (std::vector<fs::path>{data, data / shell::kWebStorageFolder}));
  // The space and the probe must concern the same folder, or the state would mix two places.
  EXPECT_EQ(scripted.written, scripted.spaced);

  // When the app cannot name its data folder there is no place to store anything, which counts as
  // unwritable.
  app.fail(shell::AppOp::kAppDataDir);
  EXPECT_EQ(check_web_storage(app, scripted.looks()), StorageState::kUnwritable);
}

// The first state stays even when a better or a different one follows. The last line shows that
// the shared holder is one object, so separate callers see the same first state.
TEST(WebStorageCheckTest, KeepsTheFirstStateForTheRun) {
  FirstStorageState first;
  EXPECT_EQ(first.keep(StorageState::kReadOnly), StorageState::kReadOnly);
  EXPECT_EQ(first.keep(StorageState::kWritable), StorageState::kReadOnly);
  EXPECT_EQ(first.keep(StorageState::kFull), StorageState::kReadOnly);
  EXPECT_EQ(&run_first_storage_state(), &run_first_storage_state());
}

// Without looks given, the real probe runs on a real folder.
TEST(WebStorageCheckTest, TheSystemProbeLeavesNothingBehind) {
  shell::TempDir dir;
  EXPECT_EQ(check_storage_folder(dir.path()), StorageState::kWritable);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A folder whose entries cannot be removed (append-only, as a file system that refuses removals
// would be): the probe still leaves nothing behind.
TEST(WebStorageCheckTest, TheProbeLeavesNothingInAFolderThatRefusesRemovals) {
  shell::TempDir dir;
  const fs::path folder = dir.path() / "append-only";
  fs::create_directory(folder);
  // The descriptor stays open across the check, because the flag is set and later cleared through
  // it.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int flags = 0;
  bool append_only = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (append_only) {
    // Added to the flags just read, so that the folder's other attributes are kept.
    flags |= FS_APPEND_FL;
    append_only = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!append_only) {
    ::close(fd);
    GTEST_SKIP() << "no append-only folders here (needs root and a file system that has them)";
  }
  // Both results are taken while the folder is append-only but tested only after the flag is
  // cleared. The folder could not be deleted with the flag still set.
  const StorageState state = check_storage_folder(folder);
  const bool empty = fs::is_empty(folder);
  flags &= ~FS_APPEND_FL;
  EXPECT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
  ::close(fd);
  EXPECT_EQ(state, StorageState::kWritable);
  EXPECT_TRUE(empty) << "the probe file stayed";
}

TEST(WebStorageCheckTest, AFolderTheUserMayNotWriteIsReadOnly) {
  // Root is not held back by the permission bits, so the folder would be writable.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  shell::TempDir dir;
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  // Mode 0500 lets the owner list and enter the folder but not create files in it. The mode is put
  // back at the end, so that the folder can be cleaned up.
  ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
  EXPECT_EQ(check_storage_folder(locked), StorageState::kReadOnly);
  ::chmod(locked.c_str(), 0700);
}

// The states of a real tiny tmpfs: filled to the last block, then remounted read-only, then
// writable with room again. Run in a child in a mount namespace of its own (needs root); the exit
// code is the first step that went wrong.
int tiny_tmpfs_steps(const fs::path& mount_point) {
  // Codes from 10 up mean that the setup was not possible here, and the calling test skips on
  // them. Codes 1 to 4 mean that a state was wrong, and those fail it.
  if (::unshare(CLONE_NEWNS) != 0) return 10;
  // Makes the mounts private all the way down; otherwise the tmpfs could spread from the new
  // namespace to the system's own.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 11;
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=2m,mode=0700") != 0) return 12;
  if (check_storage_folder(mount_point) != StorageState::kWritable) return 1;
  const fs::path filler = mount_point / "filler";
  {
    // Writes 4096 bytes at a time and flushes after each block, so that the full disk shows up as
    // a stream error and ends the loop.
    std::ofstream fill(filler, std::ios::binary);
    const std::vector<char> block(4096, 'x');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) fill.flush();
  }
  if (check_storage_folder(mount_point) != StorageState::kFull) return 2;
  if (::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return 13;
  }
  if (check_storage_folder(mount_point) != StorageState::kReadOnly) return 3;
  // Has to come before the removal, since a file cannot be deleted from a read-only mount.
  if (::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT, nullptr) != 0) return 14;
  fs::remove(filler);
  if (check_storage_folder(mount_point) != StorageState::kWritable) return 4;
  return 0;
}

TEST(WebStorageCheckTest, ATinyTmpfsIsFullWhenFilledAndReadOnlyWhenRemounted) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  shell::TempDir dir;
  // The steps run in a child so that the new namespace, and the tmpfs with it, ends with that
  // process and the test program keeps its own view of the mounts.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit leaves without running destructors or exit handlers, so the child neither deletes the
  // parent's temporary folder nor reports test results of its own.
  if (child == 0) ::_exit(tiny_tmpfs_steps(dir.path()));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so this is settled before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) >= 10) GTEST_SKIP() << "no mount namespace here: " << WEXITSTATUS(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that went wrong";
}

}  // namespace
}  // namespace pomizell::storage
