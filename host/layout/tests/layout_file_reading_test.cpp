// What the layout reader takes as a file: only a regular file of bounded size, so that a path
// that is a FIFO, a device or a huge file cannot hang start-up or fill memory; and the writer's
// cost for a store of many entries.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/durable_file.h"
#include "layout/layout_store_reader.h"
#include "layout/layout_store_writer.h"
#include "layout/tests/layout_test_support.h"

namespace pomizell::layout {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr char kOneEntry[] =
    R"({"version": 2, "windows": {"main": {"x": 1, "y": 2, "width": 300, "height": 200,
        "open": true, "alwaysOnTop": false}}})";

class LayoutFileReading : public ::testing::Test {
 protected:
  LayoutFileReading() {
    register_layout_state(app);
    fs::create_directories(layout_file(app).parent_path());
  }
  shell::FakeApp app;
};

TEST_F(LayoutFileReading, AnythingButARegularFileReadsAsAnEmptyStore) {
  const fs::path path = layout_file(app);
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
    bool replaced;  // a rename of a file can replace it; a folder it cannot, and that stays
  };
  const Case cases[] = {
      {"a FIFO nobody writes to",
       [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, true},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
      {"a link to nowhere", [](const fs::path& p) { fs::create_symlink(p.string() + ".gone", p); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path);
    c.make(path);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(load_layout_store(app).windows.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // The next save replaces whatever stood there with a file, or leaves it be.
    EXPECT_EQ(
        static_cast<bool>(save_window_layout(app, "main", 1, 2, 300, 200, true, std::nullopt)),
        c.replaced);
    EXPECT_EQ(fs::is_regular_file(fs::symlink_status(path)), c.replaced);
    EXPECT_EQ(load_layout_store(app).windows.size(), c.replaced ? 1u : 0u);
  }
}

TEST_F(LayoutFileReading, ALinkToARegularFileIsReadThroughIt) {
  const fs::path target = app.temp_root() / "elsewhere.json";
  write_file(target, kOneEntry);
  fs::create_symlink(target, layout_file(app));
  EXPECT_EQ(load_layout_store(app).windows.size(), 1u);
}

TEST(RegularFileReading, ReadsUpToTheLimitAndNothingLarger) {
  shell::FakeApp app;
  const fs::path path = app.temp_root() / "sized";
  const std::size_t limit = 1000;
  for (std::size_t size :
       {std::size_t{0}, std::size_t{999}, std::size_t{1000}, std::size_t{1001}}) {
    SCOPED_TRACE(size);
    write_file(path, std::string(size, 'a'));
    std::optional<std::string> text = read_regular_file(path, limit);
    if (size <= limit) {
      ASSERT_TRUE(text);
      EXPECT_EQ(text->size(), size);
    } else {
      EXPECT_FALSE(text);
    }
  }
}

TEST_F(LayoutFileReading, AFileOverSixteenMebibytesReadsAsAnEmptyStore) {
  // A valid store padded with white space just past the limit.
  std::string text = kOneEntry;
  text.resize(16 * 1024 * 1024 + 1, ' ');
  write_file(layout_file(app), text);
  EXPECT_TRUE(load_layout_store(app).windows.empty());
  text.resize(16 * 1024 * 1024);
  write_file(layout_file(app), text);
  EXPECT_EQ(load_layout_store(app).windows.size(), 1u);
}

TEST(LayoutStoreWriting, ManyEntriesAreWrittenInOnePassInLabelOrder) {
  WindowLayoutStore store;
  constexpr int kEntries = 100000;
  for (int i = kEntries - 1; i >= 0; --i) {
    store.windows.emplace("sticky-" + std::to_string(1000000 + i),
                          WindowLayout{i, i, 300, 200, true, false});
  }
  const auto started = std::chrono::steady_clock::now();
  Result<std::string> text = layout_store_text(store);
  // A keyed insert per entry took minutes here; one ordered pass takes well under a second.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_TRUE(text);
  EXPECT_LT(text->find("sticky-1000000"), text->find("sticky-1000001"));
  EXPECT_LT(text->find("sticky-1099998"), text->find("sticky-1099999"));
  EXPECT_EQ(read_layout_store(*text), store);
}

}  // namespace
}  // namespace pomizell::layout
