// The start-at-login entry: made in a folder for the user alone, never through a link planted at
// its temporary or its own name, and naming the program so that the desktop's own parser gets the
// path back whole, blanks, `%` and quotes included.
#include <sys/stat.h>

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shell/fake/temp_dir.h"
#include "shell/gtk/autostart_entry.h"

namespace pomizell::shell::gtk {
namespace {

namespace fs = std::filesystem;

constexpr char kId[] = "com.example.pomizell";
constexpr char kName[] = "포미젤";

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The command line the desktop runs for the entry, read the way GLib reads it: the key's string
// escapes undone, `%%` made `%`, then the quoting taken apart.
std::vector<std::string> command_of(const std::string& entry_text) {
  g_autoptr(GKeyFile) file = g_key_file_new();
  g_autoptr(GError) error = nullptr;
  if (!g_key_file_load_from_data(file, entry_text.data(), entry_text.size(), G_KEY_FILE_NONE,
                                 &error)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  g_autofree char* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", &error);
  if (exec == nullptr) return {};
  std::string expanded;
  for (const char* c = exec; *c != '\0'; ++c) {
    if (*c == '%') {
      ++c;
      if (*c != '%') {
        ADD_FAILURE() << "a field code in " << exec;
        return {};
      }
    }
    expanded += *c;
  }
  g_auto(GStrv) argv = nullptr;
  if (!g_shell_parse_argv(expanded.c_str(), nullptr, &argv, &error)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::vector<std::string>(argv, argv + g_strv_length(argv));
}

TEST(AutostartEntry, TheDesktopReadsBackThePathWhole) {
  for (const std::string program :
       {"/home/user/.local/bin/pomizell", "/home/a user/100% sure/pomizell",
        "/opt/%u %f %%/pomizell", "/opt/\"quoted\" 'single' `tick` $HOME \\back/pomizell",
        "/opt/line\nExec=/bin/evil\n/pomizell", "/opt/tab\there;&|<>~*?#()/pomizell",
        "/opt/포미젤/pomizell"}) {
    const std::string text = autostart_entry_text(kName, program);
    EXPECT_EQ(command_of(text), std::vector<std::string>{program}) << text;
    // One line per key: a line break in the path cannot start a key of its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;
  }
  EXPECT_EQ(exec_value("/a b/50%/x"), "\"/a b/50%%/x\"");
}

TEST(AutostartEntry, TheFolderIsMadeForTheUserAloneAndTheEntryIsTheirsAlone) {
  shell::TempDir dir;
  const fs::path folder = dir.path() / "config" / "autostart";
  const mode_t mask = ::umask(0);
  const Status written = write_autostart_entry(folder, kId, kName, "/opt/a 50% b/pomizell");
  ::umask(mask);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(mode_of(dir.path() / "config"), 0700u);
  EXPECT_EQ(mode_of(folder), 0700u);
  const fs::path entry = autostart_entry_path(folder, kId);
  EXPECT_EQ(mode_of(entry), 0600u);
  EXPECT_EQ(read_file(entry), autostart_entry_text(kName, "/opt/a 50% b/pomizell"));
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), fs::directory_iterator()),
            std::vector<fs::path>{entry});
}

TEST(AutostartEntry, LinksPlantedAtItsNamesAreNeverFollowed) {
  shell::TempDir dir;
  const fs::path folder = dir.path() / "autostart";
  fs::create_directories(folder);
  const fs::path precious = dir.path() / "precious";
  std::ofstream(precious) << "the user's own";
  const fs::path entry = autostart_entry_path(folder, kId);
  const std::string temp_prefix = std::string(kId) + ".desktop.tmp-";
  // At the entry's name, at the fixed temporary name of older builds and at the temporary name
  // this write tries first.
  fs::create_symlink(precious, entry);
  fs::create_symlink(precious, fs::path(entry) += ".tmp");
  fs::create_symlink(precious, folder / (temp_prefix + "planted"));

  ReplaceOptions options;
  bool first = true;
  options.suffix = [&first] {
    if (!std::exchange(first, false)) return random_temp_suffix();
    return std::string("planted");
  };
  ASSERT_TRUE(write_autostart_entry(folder, kId, kName, "/opt/pomizell", options));

  EXPECT_EQ(read_file(precious), "the user's own");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry)));
  EXPECT_EQ(read_file(entry), autostart_entry_text(kName, "/opt/pomizell"));
  EXPECT_TRUE(fs::is_symlink(fs::path(entry) += ".tmp"));
  EXPECT_TRUE(fs::is_symlink(folder / (temp_prefix + "planted")));
}

TEST(AutostartEntry, StaleTemporariesGoAndAFailedWriteLeavesTheOldEntry) {
  shell::TempDir dir;
  const fs::path folder = dir.path() / "autostart";
  ASSERT_TRUE(write_autostart_entry(folder, kId, kName, "/opt/old/pomizell"));
  const fs::path stale = folder / (std::string(kId) + ".desktop.tmp-" + random_temp_suffix());
  std::ofstream(stale) << "left by a kill";

  ReplaceOptions refusing;
  refusing.sync = [](int) { return -1; };
  EXPECT_FALSE(write_autostart_entry(folder, kId, kName, "/opt/new/pomizell", refusing));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(read_file(autostart_entry_path(folder, kId)),
            autostart_entry_text(kName, "/opt/old/pomizell"));

  // A path that is not UTF-8 cannot be named in an entry.
  EXPECT_FALSE(write_autostart_entry(folder, kId, kName, "/opt/\xff/pomizell"));
  EXPECT_EQ(read_file(autostart_entry_path(folder, kId)),
            autostart_entry_text(kName, "/opt/old/pomizell"));
}

}  // namespace
}  // namespace pomizell::shell::gtk
