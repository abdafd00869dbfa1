// The staged file beside the executable: its name, what it leaves behind, the mode it installs
// with, and the places it refuses to install into.
#include "update/staged_executable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "minisign_tool.h"
#include "shell/fake/temp_dir.h"

namespace pomizell::update {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Must differ from the user the tests run as, which is root wherever this is used.
constexpr uid_t kOtherUser = 65534;

// Starts each test from a place that installs are accepted into: a 0755 folder holding only a 0755
// executable. The tests then spoil one thing at a time.
class StagedExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // New folders and files take their mode from the umask. With a umask of 002 the folder would
    // come out as 0775, which the place check refuses, so both modes are set outright.
    fs::create_directories(folder_);
    ::chmod(folder_.c_str(), 0755);
    write_file(target_, installed_);
    ::chmod(target_.c_str(), 0755);
  }

  // A set, so the order in which the folder is read does not matter. The iterator does not
  // descend: what lies in a subfolder is not listed.
  std::set<std::string> names_in_folder() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Takes a build through create, write and commit and returns the first failure. The staged file
  // is a local, so by the time a test looks at the folder it has been dropped, whether the install
  // succeeded or not.
  Status install(const std::string& bytes) {
    auto staged = StagedExecutable::create(target_);
    if (!staged) return staged.failure();
    if (Status written =
            staged->write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        !written) {
      return written;
    }
    return staged->commit();
  }

  // Declared first because the paths below are built from it, in this order.
  shell::TempDir dir_;
  fs::path folder_ = dir_.path() / "bin";
  fs::path target_ = folder_ / "pomizell";
  std::string installed_ = "installed build";
};

// The refused names have five and seven characters after the prefix, a `-` or `.` among the six,
// another program's name, nothing after the prefix, and one character before it. The whole name
// has to match, not a part of it.
TEST(StagedName, IsThePrefixAndSixLettersOrDigits) {
  EXPECT_TRUE(is_staged_name("pomizell.update-Ab3dE9"));
  for (const char* name : {"pomizell.update-Ab3dE", "pomizell.update-Ab3dE9x",
                           "pomizell.update-Ab-dE9", "pomizell.update-Ab.dE9",
                           "other.update-Ab3dE9", "pomizell.update-", "xpomizell.update-Ab3dE9"}) {
    EXPECT_FALSE(is_staged_name(name)) << name;
  }
}

TEST_F(StagedExecutableTest, IsNamedByThePatternPrivateAndGoneWhenDropped) {
  {
    // The inner block ends the life of `staged`; the folder check after it relies on that.
    auto staged = StagedExecutable::create(target_);
    ASSERT_TRUE(staged) << staged.error();
    EXPECT_TRUE(is_staged_name(staged->name())) << staged->name();
    struct stat info {};
    ASSERT_EQ(::stat((folder_ / staged->name()).c_str(), &info), 0);
    // 07777 drops the file type but keeps setuid, setgid and sticky, so a stray special bit would
    // fail here too.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  EXPECT_EQ(names_in_folder(), std::set<std::string>{"pomizell"});
}

// Two files must go. Every other entry misses one condition: a link, a folder, a name too short,
// another program's name, a file one folder down, and a staged file still in use.
TEST_F(StagedExecutableTest, StaleFilesGoOnlyWhenTheyAreOurOwnRegularUnheldStagedFiles) {
  const fs::path victim = dir_.path() / "victim";
  write_file(victim, "not ours to remove");
  write_file(folder_ / "pomizell.update-Ab3dE9", "left by a kill");
  write_file(folder_ / "pomizell.update-Zz0000", "left by another kill");
  fs::create_symlink(victim, folder_ / "pomizell.update-Link01");
  fs::create_directory(folder_ / "pomizell.update-Dir001");
  write_file(folder_ / "pomizell.update-abc", "not the pattern");
  write_file(folder_ / "other.update-Ab3dE9", "not the pattern");
  fs::create_directory(folder_ / "sub");
  write_file(folder_ / "sub" / "pomizell.update-Sub001", "another folder");
  // Has to outlive the cleanup call. Its name fits the pattern just as the stale ones do, so being
  // held is what keeps it.
  auto held = StagedExecutable::create(target_);
  ASSERT_TRUE(held) << held.error();

  remove_stale_staged_files(target_);

  // The link stays and its target keeps its content, so the cleanup neither removes a link nor
  // follows it.
  EXPECT_EQ(
      names_in_folder(),
      (std::set<std::string>{"pomizell", "pomizell.update-Link01", "pomizell.update-Dir001",
                             "pomizell.update-abc", "other.update-Ab3dE9", "sub", held->name()}));
  EXPECT_EQ(read_file(victim), "not ours to remove");
  EXPECT_TRUE(fs::exists(folder_ / "sub" / "pomizell.update-Sub001"));
  EXPECT_EQ(read_file(target_), installed_);
}

TEST_F(StagedExecutableTest, AStaleFileOfAnotherUserStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  // `Other1` is six letters and digits, so the name fits the pattern and the owner alone decides.
  write_file(folder_ / "pomizell.update-Other1", "someone else's");
  ASSERT_EQ(::chown((folder_ / "pomizell.update-Other1").c_str(), kOtherUser, kOtherUser), 0);
  remove_stale_staged_files(target_);
  EXPECT_TRUE(fs::exists(folder_ / "pomizell.update-Other1"));
}

// The new file's mode is 0755 masked by the permission bits of the old one; setuid, setgid and
// sticky never carry over.
TEST_F(StagedExecutableTest, InstallsWith0755MaskedByTheOldPermissionBits) {
  struct ModeCase {
    mode_t before;
    mode_t after;
  };
  // For example, 0750 masks 0755 down to 0750, while 04755 loses its setuid bit and gives 0755. An
  // old file of 0644 gives a new one without execute permission: the mask only takes bits away.
  for (ModeCase c : {ModeCase{0755, 0755}, ModeCase{0700, 0700}, ModeCase{0750, 0750},
                     ModeCase{0555, 0555}, ModeCase{04755, 0755}, ModeCase{02755, 0755},
                     ModeCase{01755, 0755}, ModeCase{07755, 0755}, ModeCase{0644, 0644}}) {
    write_file(target_, installed_);
    ASSERT_EQ(::chmod(target_.c_str(), c.before), 0);
    Status installed = install("new build");
    ASSERT_TRUE(installed) << installed.error();
    struct stat info {};
    ASSERT_EQ(::stat(target_.c_str(), &info), 0);
    // Compared with the special bits included; masking with 0777 would hide a setuid bit that
    // carried over.
    EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << c.before;
    EXPECT_EQ(read_file(target_), "new build");
  }
}

// One text for every refused place: writable by others, a link, or owned by another user.
constexpr const char* kUnsafe =
    "실행 파일이나 그 폴더를 다른 사용자가 바꿀 수 있어서 업데이트를 설치하지 않아요.";

TEST_F(StagedExecutableTest, RefusesAPlaceOthersCanWrite) {
  struct PlaceCase {
    const char* name;
    mode_t folder;
    mode_t target;
  };
  // Each row opens either the folder or the executable, not both. 0775 adds the group's write bit,
  // 0757 the write bit for all others. A sticky folder is refused as well, although sticky limits
  // who may rename or delete in it.
  for (PlaceCase c : {PlaceCase{"folder writable by all", 0777, 0755},
                      PlaceCase{"folder writable by all, sticky", 01777, 0755},
                      PlaceCase{"folder writable by the group", 0775, 0755},
                      PlaceCase{"executable writable by the group", 0755, 0775},
                      PlaceCase{"executable writable by all", 0755, 0757}}) {
    // Both modes are set in every round, which undoes the round before: the folder left at 0775 by
    // the third row is 0755 again when the fourth tests the executable.
    ASSERT_EQ(::chmod(folder_.c_str(), c.folder), 0);
    ASSERT_EQ(::chmod(target_.c_str(), c.target), 0);
    Status installed = install("new build");
    ASSERT_FALSE(installed) << c.name;
    EXPECT_EQ(installed.error(), kUnsafe) << c.name;
    EXPECT_EQ(read_file(target_), installed_) << c.name;
    // A refusal must not leave a staged file behind either.
    EXPECT_EQ(names_in_folder(), std::set<std::string>{"pomizell"}) << c.name;
  }
}

TEST_F(StagedExecutableTest, RefusesALinkInPlaceOfTheExecutable) {
  const fs::path elsewhere = dir_.path() / "elsewhere";
  // The link's target has the accepted content and mode, so the link itself is the only fault.
  write_file(elsewhere, installed_);
  ::chmod(elsewhere.c_str(), 0755);
  fs::remove(target_);
  fs::create_symlink(elsewhere, target_);
  Status installed = install("new build");
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), kUnsafe);
  // The link must be neither replaced by the new build nor written through to the file it names.
  EXPECT_TRUE(fs::is_symlink(target_));
  EXPECT_EQ(read_file(elsewhere), installed_);
}

TEST_F(StagedExecutableTest, RefusesAPlaceOwnedByAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  // The folder first, then the executable, each with the other still owned by root.
  for (const fs::path& owned : {folder_, target_}) {
    ASSERT_EQ(::chown(owned.c_str(), kOtherUser, kOtherUser), 0);
    Status installed = install("new build");
    ASSERT_FALSE(installed) << owned;
    EXPECT_EQ(installed.error(), kUnsafe) << owned;
    EXPECT_EQ(read_file(target_), installed_);
    EXPECT_EQ(names_in_folder(), std::set<std::string>{"pomizell"});
    // Given back to root, so that the next round has one wrong owner and not two.
    ASSERT_EQ(::chown(owned.c_str(), 0, 0), 0);
  }
}

// The check is made again at the rename: a folder opened to others while the build downloaded
// gets nothing installed.
TEST_F(StagedExecutableTest, ChecksThePlaceAgainAtTheRename) {
  // Created while the folder is still 0755, so the first check passes and only the one in `commit`
  // can refuse.
  auto staged = StagedExecutable::create(target_);
  ASSERT_TRUE(staged) << staged.error();
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  Status committed = staged->commit();
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error(), kUnsafe);
  EXPECT_EQ(read_file(target_), installed_);
}

}  // namespace
}  // namespace pomizell::update
