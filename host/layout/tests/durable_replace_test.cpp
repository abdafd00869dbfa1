// Replacing a file through a temporary one: whatever sits at a temporary name (a link to a file
// of the user's, a dangling link, a folder) is passed over untouched, and the file itself ends as
// a regular file with the new text.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/durable_file.h"
#include "layout/tests/layout_test_support.h"
#include "shell/fake/temp_dir.h"

namespace pomizell::layout {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr char kPrefix[] = "window-layouts.json.tmp-";

// Hands out the given suffixes in order, then fresh random ones.
class Suffixes {
 public:
  explicit Suffixes(std::vector<std::string> planned) : planned_(std::move(planned)) {}
  std::string operator()() {
    if (next_ < planned_.size()) return planned_[next_++];
    return random_temp_suffix();
  }

 private:
  std::vector<std::string> planned_;
  std::size_t next_ = 0;
};

TEST(DurableReplace, PassesOverWhateverIsPlantedAtATemporaryName) {
  shell::TempDir dir;
  const fs::path folder = dir.path() / "data";
  const fs::path file = folder / "window-layouts.json";
  const fs::path precious = dir.path() / "precious";
  write_file(precious, "the user's own");
  write_file(file, "old");
  fs::create_symlink(precious, folder / (std::string(kPrefix) + "link"));
  fs::create_symlink(dir.path() / "nowhere", folder / (std::string(kPrefix) + "dangling"));
  fs::create_directory(folder / (std::string(kPrefix) + "folder"));
  write_file(folder / (std::string(kPrefix) + "file"), "someone's");

  Suffixes suffixes({"link", "dangling", "folder", "file"});
  ASSERT_EQ(replace_file_durably(file, kPrefix, "new", std::ref(suffixes)),
            ReplaceResult::kReplaced);

  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(read_file(precious), "the user's own");
  EXPECT_TRUE(fs::is_symlink(folder / (std::string(kPrefix) + "link")));
  EXPECT_TRUE(fs::is_symlink(folder / (std::string(kPrefix) + "dangling")));
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
  EXPECT_EQ(read_file(folder / (std::string(kPrefix) + "file")), "someone's");
  EXPECT_EQ(
      folder_entries(folder),
      (std::vector<std::string>{"window-layouts.json", std::string(kPrefix) + "dangling",
                                std::string(kPrefix) + "file", std::string(kPrefix) + "folder",
                                std::string(kPrefix) + "link"}));
}

TEST(DurableReplace, GivesUpWhenEveryNameItTriesIsTaken) {
  shell::TempDir dir;
  const fs::path file = dir.path() / "window-layouts.json";
  write_file(file, "old");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / (std::string(kPrefix) + "taken"));
  EXPECT_EQ(replace_file_durably(file, kPrefix, "new", [] { return std::string("taken"); }),
            ReplaceResult::kWriteFailed);
  EXPECT_EQ(read_file(file), "old");
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
}

TEST(DurableReplace, RandomSuffixesDiffer) {
  const std::string first = random_temp_suffix();
  EXPECT_EQ(first.size(), 12u);
  EXPECT_NE(first, random_temp_suffix());
}

}  // namespace
}  // namespace pomizell::layout
