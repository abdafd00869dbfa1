// Folders kept for the user alone: made 0700 with their missing parents, and a folder counts as
// the user's own only when it belongs to the user and no one else may write in it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/private_folder.h"
#include "shell/fake/temp_dir.h"

namespace pomizell {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  // Keeps the permission bits together with setuid, setgid and sticky, and drops the file type.
  return info.st_mode & 07777;
}

TEST(PrivateFolder, NewFoldersAreTheUsersAloneAndOldOnesStayAsTheyWere) {
  shell::TempDir dir;
  fs::create_directory(dir.path() / "old");
  ::chmod((dir.path() / "old").c_str(), 0755);
  const fs::path folder = dir.path() / "old" / "new" / "newer";
  // With a mask of 0 nothing trims the mode, so 0700 must come from the call itself. The old mask
  // is put back before an assert can leave the test.
  const mode_t mask = ::umask(0);
  const bool made = create_private_folders(folder);
  ::umask(mask);
  ASSERT_TRUE(made);
  EXPECT_EQ(mode_of(dir.path() / "old"), 0755u);
  EXPECT_EQ(mode_of(dir.path() / "old" / "new"), 0700u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_TRUE(is_own_private_folder(folder));
}

TEST(PrivateFolder, AFolderOthersCanWriteOrOfAnotherOwnerIsNotTheUsersOwn) {
  struct Case {
    const char* what;
    mode_t mode;
    bool other_owner;
    bool own;
  };
  // Only the write bits of group and others count: 0755 passes although others may read, and 01777
  // fails because the sticky bit leaves the write bits set.
  const Case cases[] = {
      {"0700", 0700, false, true},
      {"0755", 0755, false, true},
      {"group may write", 0770, false, false},
      {"anyone may write", 0777, false, false},
      {"anyone may write, sticky", 01777, false, false},
      {"another user's", 0700, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::TempDir dir;
    const fs::path folder = dir.path() / "data";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    // The skip leaves the whole test, so this case stands last in the table, after the modes have
    // been checked.
    if (c.other_owner && ::chown(folder.c_str(), 65534, 65534) != 0) {
      GTEST_SKIP() << "handing a folder to another user needs root";
    }
    EXPECT_EQ(is_own_private_folder(folder), c.own);
  }
  shell::TempDir dir;
  // stat fails on a missing folder, which counts as not the user's own.
  EXPECT_FALSE(is_own_private_folder(dir.path() / "missing"));
}

}  // namespace
}  // namespace pomizell
