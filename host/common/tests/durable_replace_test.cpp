// Replacing a file through a temporary one: whatever sits at a temporary name (a link to a file
// of the user's, a dangling link, a folder) is passed over untouched, the file itself ends as a
// regular file with the new text, and a flush the disk refuses is a failed replace. Temporary
// files left by a killed run are swept, and nothing else.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/durable_file.h"
#include "shell/fake/temp_dir.h"

namespace pomizell {
namespace {

namespace fs = std::filesystem;

constexpr char kPrefix[] = "window-layouts.json.tmp-";

// Nothing when the file cannot be opened, so a missing file and an empty one compare as different.
std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Sorted, because directory_iterator gives no fixed order and the tests compare whole lists. Links
// and folders are listed by name like files.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string temp_name(const std::string& suffix) { return std::string(kPrefix) + suffix; }

// Hands out the given suffixes in order, then fresh random ones.
class Suffixes {
 public:
  explicit Suffixes(std::vector<std::string> planned) : planned_(std::move(planned)) {}
  // With four planned suffixes the fifth call gives the first random one, so a test can block the
  // first tries and still let the replace succeed.
  std::string operator()() {
    if (next_ < planned_.size()) return planned_[next_++];
    return random_temp_suffix();
  }

 private:
  std::vector<std::string> planned_;
  std::size_t next_ = 0;
};

// Four kinds of obstacle sit at the first four names the replace is handed, so it has to move on
// to a random fifth name to succeed.
TEST(DurableReplace, PassesOverWhateverIsPlantedAtATemporaryName) {
  shell::TempDir dir;
  const fs::path folder = dir.path() / "data";
  const fs::path file = folder / "window-layouts.json";
  const fs::path precious = dir.path() / "precious";
  write_file(precious, "the user's own");
  write_file(file, "old");
  fs::create_symlink(precious, folder / temp_name("link"));
  fs::create_symlink(dir.path() / "nowhere", folder / temp_name("dangling"));
  fs::create_directory(folder / temp_name("folder"));
  write_file(folder / temp_name("file"), "someone's");

  ReplaceOptions options;
  options.suffix = Suffixes({"link", "dangling", "folder", "file"});
  ASSERT_EQ(replace_file_durably(file, kPrefix, "new", options), ReplaceResult::kReplaced);

  // symlink_status does not follow links, so this would fail if the file had been replaced by a
  // link, even one that leads to a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(read_file(precious), "the user's own");
  EXPECT_TRUE(fs::is_symlink(folder / temp_name("link")));
  EXPECT_TRUE(fs::is_symlink(folder / temp_name("dangling")));
  // Opening the dangling link for writing with plain creation would have made its target, so the
  // target's absence shows that the link was not followed.
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
  EXPECT_EQ(read_file(folder / temp_name("file")), "someone's");
  // The four obstacles and the file itself are the whole list: the temporary file that did work
  // was renamed over the file and left no entry of its own.
  EXPECT_EQ(folder_entries(folder),
            (std::vector<std::string>{"window-layouts.json", temp_name("dangling"),
                                      temp_name("file"), temp_name("folder"), temp_name("link")}));
}

// The suffix source repeats one taken name for ever, so the replace has to limit its own tries. It
// must then report a failed write and leave the old text alone.
TEST(DurableReplace, GivesUpWhenEveryNameItTriesIsTaken) {
  shell::TempDir dir;
  const fs::path file = dir.path() / "window-layouts.json";
  write_file(file, "old");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / temp_name("taken"));
  ReplaceOptions options;
  options.suffix = [] { return std::string("taken"); };
  EXPECT_EQ(replace_file_durably(file, kPrefix, "new", options), ReplaceResult::kWriteFailed);
  EXPECT_EQ(read_file(file), "old");
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
}

// The sync hook is given nothing but a descriptor, so this is how it tells the folder's flush from
// the file's.
bool is_folder(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// A disk that refuses to flush the file or the folder: the replace fails, and where the refusal
// comes before the rename, the old file and no temporary one remain.
TEST(DurableReplace, AFlushTheDiskRefusesIsAFailedReplace) {
  struct Case {
    const char* what;
    bool refuse_file;
    bool refuse_folder;
    ReplaceResult result;
    const char* text_after;
  };
  // The file is flushed before the rename and the folder after it. A refused file flush therefore
  // leaves "old", while a refused folder flush finds "new" already in place and gets a result of
  // its own.
  const Case cases[] = {
      {"the file's flush", true, false, ReplaceResult::kWriteFailed, "old"},
      {"the folder's flush", false, true, ReplaceResult::kFolderSyncFailed, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::TempDir dir;
    const fs::path file = dir.path() / "window-layouts.json";
    write_file(file, "old");
    ReplaceOptions options;
    options.sync = [&c](int fd) {
      // Fails the way fsync reports an I/O error, with -1 and errno set, but only for the kind of
      // descriptor the case names. The other kind goes on to the real sync_file.
      if (is_folder(fd) ? c.refuse_folder : c.refuse_file) {
        errno = EIO;
        return -1;
      }
      return sync_file(fd);
    };
    EXPECT_EQ(replace_file_durably(file, kPrefix, "new", options), c.result);
    EXPECT_EQ(read_file(file), c.text_after);
    // Holds for both cases: the temporary file was either removed after the failed flush or had
    // already become the file through the rename.
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"window-layouts.json"});
  }
}

// A temporary name is the prefix followed by a suffix of 12 characters. The refused names break
// this in different ways: 5 characters, 13 characters, capitals, a slash, no prefix at all, and a
// letter in front of the prefix.
TEST(DurableReplace, RandomSuffixesDifferAndAreKnownAsTemporaryNames) {
  const std::string first = random_temp_suffix();
  EXPECT_EQ(first.size(), 12u);
  EXPECT_NE(first, random_temp_suffix());
  EXPECT_TRUE(is_temp_name(temp_name(first), kPrefix));
  for (const std::string& other :
       {temp_name("short"), temp_name("abcdefghijklm"), temp_name("ABCDEFGHIJKL"),
        temp_name("abcdef/hijkl"), std::string("window-layouts.json"), "x" + temp_name(first)}) {
    EXPECT_FALSE(is_temp_name(other, kPrefix)) << other;
  }
}

// The link, the folder and the other user's file all carry 12-character suffixes, so their names
// fit the pattern and only their kind or owner can keep them from being removed.
TEST(StaleTempFiles, OnlyRegularFilesOfTheUserInThePatternAreRemoved) {
  shell::TempDir dir;
  const fs::path folder = dir.path() / "data";
  const fs::path precious = dir.path() / "precious";
  write_file(precious, "the user's own");
  write_file(folder / "window-layouts.json", "{}");
  write_file(folder / temp_name("a1b2c3d4e5f6"), "left by a kill");
  write_file(folder / temp_name("zzzzzzzzzzzz"), "left by a kill");
  // Seven characters instead of 12, so the name alone keeps this one.
  write_file(folder / temp_name("notours"), "another name");
  write_file(folder / "window-layouts.json.tmp", "an older program's name");
  fs::create_symlink(precious, folder / temp_name("linklinklink"));
  fs::create_directory(folder / temp_name("folderfolder"));
  write_file(folder / temp_name("someoneelses"), "another user's");
  // Giving a file away usually needs root. Where it fails, the file still belongs to the user and
  // is swept as well, which makes three removed files instead of two.
  const bool chowned = ::chown((folder / temp_name("someoneelses")).c_str(), 65534, 65534) == 0;

  EXPECT_EQ(remove_stale_temp_files(folder, kPrefix), chowned ? 2u : 3u);

  std::vector<std::string> left = {"window-layouts.json", "window-layouts.json.tmp",
                                   temp_name("folderfolder"), temp_name("linklinklink"),
                                   temp_name("notours")};
  if (chowned) left.push_back(temp_name("someoneelses"));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(folder_entries(folder), left);
  // The planted link points here, so a sweep that followed it would show in this text.
  EXPECT_EQ(read_file(precious), "the user's own");
  // A folder that does not exist is simply one with nothing to sweep.
  EXPECT_EQ(remove_stale_temp_files(dir.path() / "missing", kPrefix), 0u);
}

}  // namespace
}  // namespace pomizell
