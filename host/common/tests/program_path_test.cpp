// The running program's path as an entry should name it: the path the kernel gives, or, once an
// install renamed a new file over the running one, the program now at that path.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/program_path.h"
#include "shell/fake/temp_dir.h"

namespace pomizell {
namespace {

namespace fs = std::filesystem;

TEST(ProgramPath, NamesTheProgramNowAtThePathTheKernelGives) {
  shell::TempDir dir;
  const fs::path bin = dir.path() / "a 50% folder";
  fs::create_directories(bin / "folder (deleted)");
  for (const char* name : {"pomizell", "odd (deleted)"}) std::ofstream(bin / name) << "program";
  const std::string installed = (bin / "pomizell").string();

  struct Case {
    std::string target;
    std::optional<fs::path> program;
  };
  const Case cases[] = {
      {installed, bin / "pomizell"},
      // Replaced by an install while running: the new program at the same path.
      {installed + " (deleted)", bin / "pomizell"},
      // A program whose own name carries the mark.
      {(bin / "odd (deleted)").string(), bin / "odd (deleted)"},
      // Removed and not replaced, or never a file.
      {(bin / "gone").string() + " (deleted)", std::nullopt},
      {(bin / "folder (deleted)").string(), std::nullopt},
      {(bin / "folder").string() + " (deleted)", std::nullopt},
      {"pomizell", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(program_at(c.target), c.program) << c.target;
  }
}

TEST(ProgramPath, TheRunningProgramIsThisTestProgram) {
  const std::optional<fs::path> program = running_program_path();
  ASSERT_TRUE(program);
  EXPECT_TRUE(fs::equivalent(*program, "/proc/self/exe"));
}

}  // namespace
}  // namespace pomizell
