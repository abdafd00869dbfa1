// Saving one window's entry: the merge rules, every failure text, the broken lock, and saves
// from several threads at once.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "layout/layout_store_reader.h"
#include "layout/tests/layout_test_support.h"

namespace pomizell::layout {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr char kNoLocation[] = "창 배치 저장 위치를 찾지 못했어요.";
constexpr char kNoFolder[] = "창 배치 저장 폴더를 만들지 못했어요.";
constexpr char kLockBroken[] = "창 배치 저장소를 잠금 수 없어요.";
constexpr char kNotSaved[] = "창 배치를 저장하지 못했어요.";
constexpr char kNoFormat[] = "창 배치를 저장할 형식을 만들지 못했어요.";

// Registers the layout state before a test saves anything, because a save without it is refused
// with kLockBroken.
class WindowLayoutSave : public ::testing::Test {
 protected:
  WindowLayoutSave() { register_layout_state(app); }

  // y and the size stay fixed, so x tells which save landed. Without on_top the entry keeps its
  // stored always-on-top flag.
  Status save(const std::string& label, int32_t x, bool open = true,
              std::optional<bool> on_top = std::nullopt) {
    return save_window_layout(app, label, x, 20, 300, 200, open, on_top);
  }

  shell::FakeApp app;
};

TEST_F(WindowLayoutSave, LivesInTheAppDataFolderWhichIsCreatedWithItsParents) {
  app.set_app_data_dir(app.temp_root() / "data" / "com.example.app");
  Result<fs::path> path = layout_file_path(app);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, app.temp_root() / "data" / "com.example.app" / "window-layouts.json");
  EXPECT_TRUE(fs::is_directory(path->parent_path()));
}

// 100 by 50 is stored as 220 by 180, while the negative position passes unchanged, since a monitor
// can lie left of or above the primary one.
TEST_F(WindowLayoutSave, RaisesTheSizeToTheSmallestEntry) {
  ASSERT_TRUE(save_window_layout(app, "main", -30, -40, 100, 50, true, std::nullopt));
  EXPECT_EQ(stored_layout(app, "main"), (WindowLayout{-30, -40, 220, 180, true, false}));
}

// Saving does not apply the reader's upper limit: the width reaches the file as 5000, but reading
// the entry back yields nothing. The raw text is searched because stored_layout cannot show it.
TEST_F(WindowLayoutSave, WritesAnEntryLargerThanTheReaderAccepts) {
  ASSERT_TRUE(save_window_layout(app, "main", 0, 0, 5000, 300, true, std::nullopt));
  EXPECT_NE(read_file(layout_file(app))->find("\"width\": 5000"), std::string::npos);
  EXPECT_EQ(stored_layout(app, "main"), std::nullopt);
}

TEST_F(WindowLayoutSave, KeepsTheStoredAlwaysOnTopFlagUnlessOneIsGiven) {
  ASSERT_TRUE(save("sticky-a", 1));
  EXPECT_FALSE(stored_layout(app, "sticky-a")->always_on_top);
  ASSERT_TRUE(save("sticky-a", 2, true, true));
  EXPECT_TRUE(stored_layout(app, "sticky-a")->always_on_top);
  // No flag given: x and the open state change, the true stored by the second save stays.
  ASSERT_TRUE(save("sticky-a", 3, false));
  EXPECT_EQ(stored_layout(app, "sticky-a"), (WindowLayout{3, 20, 300, 200, false, true}));
  ASSERT_TRUE(save("sticky-a", 4, true, false));
  EXPECT_FALSE(stored_layout(app, "sticky-a")->always_on_top);
}

TEST_F(WindowLayoutSave, TheLastOpenFlagWins) {
  ASSERT_TRUE(save("main", 1, false));  // closing the current window
  ASSERT_TRUE(save("main", 1, true));   // the close request that hides it
  EXPECT_TRUE(stored_layout(app, "main")->open);
}

TEST_F(WindowLayoutSave, WithoutAnAppDataFolderNamesTheMissingLocation) {
  app.fail(shell::AppOp::kAppDataDir);
  EXPECT_EQ(save("main", 1).error(), kNoLocation);
  EXPECT_TRUE(load_layout_store(app).windows.empty());
}

TEST_F(WindowLayoutSave, WhenTheFolderCannotBeCreatedSaysSo) {
  // A regular file in the parent's place makes creating the folder below it fail whatever the
  // user's rights.
  write_file(app.temp_root() / "a-file", "not a folder");
  app.set_app_data_dir(app.temp_root() / "a-file" / "data");
  EXPECT_EQ(save("main", 1).error(), kNoFolder);
  EXPECT_TRUE(load_layout_store(app).windows.empty());
}

// Writes of more than one byte fail (EFBIG) while it lives, as on a full disk.
class FileSizeLimit {
 public:
  // Ignores SIGXFSZ before lowering the limit: its default action would end the test process
  // instead of letting the write fail. The limit holds for the whole process, so it also reaches
  // writes made on other threads.
  FileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit one_byte = before_;
    // Only the soft limit is lowered; the hard one stays, so the destructor may raise it again
    // without privileges.
    one_byte.rlim_cur = 1;
    ::setrlimit(RLIMIT_FSIZE, &one_byte);
  }
  // Lifts the limit before restoring the handler, so no write can meet the limit with the signal
  // active.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*previous_handler_)(int) = SIG_DFL;
};

TEST_F(WindowLayoutSave, WhenTheTemporaryFileCannotBeWrittenLeavesTheFileUnchanged) {
  ASSERT_TRUE(save("main", 1));
  const std::optional<std::string> before = read_file(layout_file(app));
  {
    FileSizeLimit limit;
    EXPECT_EQ(save("main", 2).error(), kNotSaved);
  }
  EXPECT_EQ(read_file(layout_file(app)), before);
  EXPECT_EQ(folder_entries(layout_file(app).parent_path()),
            std::vector<std::string>{kLayoutFileName});
}

TEST_F(WindowLayoutSave, WhenTheRenameFailsLeavesWhatIsThereAndNoTemporaryFile) {
  // Folders in the file's place, empty or not: a rename of a file cannot replace either.
  for (const char* inside : {"", "in-the-way"}) {
    // With the empty name this is the folder itself; with the other it is a folder within it, so
    // the one in the file's place is not empty.
    const fs::path folder = layout_file(app) / inside;
    fs::create_directories(folder);
    EXPECT_EQ(save("main", 7).error(), kNotSaved) << inside;
    EXPECT_TRUE(fs::is_directory(folder)) << inside;
    EXPECT_EQ(folder_entries(layout_file(app).parent_path()),
              std::vector<std::string>{kLayoutFileName})
        << inside;
    fs::remove_all(layout_file(app));
  }
}

TEST_F(WindowLayoutSave, LeavesALinkAtTheOldTemporaryNameAloneAndWritesARegularFile) {
  const fs::path folder = layout_file(app).parent_path();
  fs::create_directories(folder);
  const fs::path target = app.temp_root() / "precious";
  write_file(target, "precious");
  // The save must use another temporary name: writing through this link would overwrite the
  // target, and removing the link would show in the folder listing.
  const fs::path planted = folder / "window-layouts.json.tmp";
  fs::create_symlink(target, planted);
  ASSERT_TRUE(save("main", 3));
  EXPECT_TRUE(fs::is_symlink(planted));
  EXPECT_EQ(read_file(target), "precious");
  // symlink_status looks at the entry itself; status would follow a link and could report a
  // regular file for it.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(layout_file(app))));
  EXPECT_EQ(stored_layout(app, "main")->x, 3);
  EXPECT_EQ(folder_entries(folder),
            (std::vector<std::string>{kLayoutFileName, "window-layouts.json.tmp"}));
}

TEST_F(WindowLayoutSave, KeepsItsFolderAndFileToTheUser) {
  app.set_app_data_dir(app.temp_root() / "made" / "com.example.app");
  ASSERT_TRUE(save("main", 1));
  for (const fs::path& folder :
       {app.temp_root() / "made", app.temp_root() / "made" / "com.example.app"}) {
    // The mask keeps the nine permission bits, so a set-group-id bit inherited from the parent
    // folder does not matter.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  EXPECT_EQ(fs::status(layout_file(app)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(WindowLayoutSave, AFolderThatOthersCouldChangeIsNeitherReadNorWritten) {
  struct Case {
    const char* what;
    fs::perms mode;
    bool other_owner;
  };
  const Case cases[] = {
      {"anyone may write", fs::perms::all, false},
      {"the group may write", fs::perms::owner_all | fs::perms::group_all, false},
      {"another user's", fs::perms::owner_all, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::FakeApp other;
    register_layout_state(other);
    ASSERT_TRUE(save_window_layout(other, "sticky-a", 1, 2, 300, 200, true, std::nullopt));
    const fs::path folder = layout_file(other).parent_path();
    const std::optional<std::string> before = read_file(layout_file(other));
    fs::permissions(folder, c.mode);
    // Only the last case changes the owner, so a skip here comes after the first two were checked.
    // Root can still open the folder, so the refusal must come from looking at the owner and not
    // from a failed read.
    if (c.other_owner && ::chown(folder.c_str(), 65534, 65534) != 0) {
      GTEST_SKIP() << "handing a folder to another user needs root";
    }
    EXPECT_EQ(layout_file_path(other).error(), kFolderNotOwnText);
    EXPECT_EQ(save_window_layout(other, "main", 5, 6, 300, 200, true, std::nullopt).error(),
              kFolderNotOwnText);
    EXPECT_TRUE(load_layout_store(other).windows.empty());
    EXPECT_EQ(read_file(layout_file(other)), before);
  }
}

// A disk that refuses to flush the layout file's folder after the rename: the save does not
// count as landed.
TEST(WindowLayoutSaveOnADisk, AFolderFlushThatFailsIsAFailedSave) {
  shell::FakeApp app;
  app.state().manage(std::make_shared<WindowLayoutIo>([](int fd) {
                       struct stat info {};
                       // Only folders fail: the flush of the file itself goes through to
                       // sync_file, so the save gets past it and fails at the folder.
                       if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
                         errno = EIO;
                         return -1;
                       }
                       return sync_file(fd);
                     }),
                     "WindowLayoutIo");
  EXPECT_EQ(save_window_layout(app, "main", 1, 2, 300, 200, true, std::nullopt).error(), kNotSaved);
}

TEST_F(WindowLayoutSave, ALabelThatCannotBeWrittenLeavesTheFileUnchanged) {
  ASSERT_TRUE(save("main", 1));
  const std::optional<std::string> before = read_file(layout_file(app));
  // The byte 0xFF never occurs in UTF-8, so the label cannot become a JSON string and the save
  // stops before replacing the file.
  EXPECT_EQ(save("sticky-\xFF", 1).error(), kNoFormat);
  EXPECT_EQ(read_file(layout_file(app)), before);
  EXPECT_TRUE(save("main", 2));  // a failed save that returned normally breaks nothing
}

TEST_F(WindowLayoutSave, AHolderThatFailedWhileHoldingTheLockBreaksItForTheRestOfTheRun) {
  ASSERT_TRUE(save("main", 1));
  try {
    // The guard is destroyed while the exception unwinds, and that marks the lock broken; a guard
    // released normally leaves it usable.
    auto held = app.state<WindowLayoutIo>().lock();
    ASSERT_TRUE(held);
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(save("main", 2).error(), kLockBroken);
  EXPECT_EQ(save("sticky-a", 2).error(), kLockBroken);
  EXPECT_EQ(stored_layout(app, "main")->x, 1);  // reading takes no lock
}

// throw_on makes the call throw, where fail makes it return an error. The save turns the exception
// into kNotSaved, but the lock it held is broken by then, so removing the cause does not help
// later saves.
TEST_F(WindowLayoutSave, ASaveThatFailsWithAnExceptionBreaksTheLock) {
  ASSERT_TRUE(save("main", 1));
  app.throw_on(shell::AppOp::kAppDataDir);
  EXPECT_EQ(save("main", 2).error(), kNotSaved);
  app.clear_failure(shell::AppOp::kAppDataDir);
  EXPECT_EQ(save("main", 3).error(), kLockBroken);
  EXPECT_EQ(stored_layout(app, "main")->x, 1);
}

TEST_F(WindowLayoutSave, WithoutTheLockRegisteredRefusesToSave) {
  shell::FakeApp bare;
  EXPECT_EQ(save_window_layout(bare, "main", 1, 2, 300, 200, true, std::nullopt).error(),
            kLockBroken);
}

TEST_F(WindowLayoutSave, ConcurrentSavesLoseNoUpdateAndReadersAlwaysSeeAWholeFile) {
  constexpr int kThreads = 4;
  constexpr int kSavesEach = 20;
  // The entry exists before the reader starts, so a read without it means the file was seen
  // missing or incomplete.
  ASSERT_TRUE(save("main", -1));
  std::atomic<bool> saving{true};
  std::atomic<int> torn_reads{0};
  std::thread reader([&] {
    while (saving) {
      if (load_layout_store(app).windows.count("main") == 0) ++torn_reads;
    }
  });
  std::vector<std::thread> savers;
  for (int t = 0; t < kThreads; ++t) {
    savers.emplace_back([this, t] {
      for (int i = 0; i < kSavesEach; ++i) {
        EXPECT_TRUE(save("sticky-" + std::to_string(t), i));
        // Thread and round are both in x: thread 2 in round 19 writes 2019.
        EXPECT_TRUE(save("main", t * 1000 + i));
      }
    });
  }
  for (std::thread& saver : savers) saver.join();
  saving = false;
  reader.join();

  const WindowLayoutStore store = load_layout_store(app);
  // Four notes and main make 5 entries. A save merged into an outdated store could drop another
  // thread's note or put back an older x.
  ASSERT_EQ(store.windows.size(), kThreads + 1u);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(store.windows.at("sticky-" + std::to_string(t)).x, kSavesEach - 1);
  }
  // Which thread saves main last is open, but its last round is 19, so the remainder is 19
  // whichever it was.
  EXPECT_EQ(store.windows.at("main").x % 1000, kSavesEach - 1);
  EXPECT_EQ(torn_reads, 0);
}

}  // namespace
}  // namespace pomizell::layout
