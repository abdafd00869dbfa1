/*
 * Reads the /proc/self/exe link and turns its target into the path of a regular file, trying the
 * target as it stands before cutting off the kernel's mark.
 */
#include "common/program_path.h"

#include <sys/stat.h>

#include <string>
#include <system_error>

namespace pomizell {
namespace {

constexpr std::string_view kDeletedMark = " (deleted)";

bool is_regular_file(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a regular file counts.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::filesystem::path> program_at(std::string_view link_target) {
  if (link_target.empty() || link_target.front() != '/') return std::nullopt;
  // A program whose own name ends in the mark is still found under its name.
  if (is_regular_file(std::string(link_target))) return std::filesystem::path(link_target);
  if (!link_target.ends_with(kDeletedMark)) return std::nullopt;
  // For "/opt/a (deleted)" the 10 characters of the mark are cut and "/opt/a" is looked up
  // instead.
  std::string replaced(link_target.substr(0, link_target.size() - kDeletedMark.size()));
  if (!is_regular_file(replaced)) return std::nullopt;
  return std::filesystem::path(std::move(replaced));
}

std::optional<std::filesystem::path> running_program_path() {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program_at(target.native());
}

}  // namespace pomizell
