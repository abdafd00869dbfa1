// A new executable written beside the one it replaces and put in its place in one rename. The
// file is private and not executable until `commit`; dropped uncommitted, it is removed. One
// thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/result.h"

namespace pomizell::update {

inline constexpr std::string_view kInstallFailedText = "업데이트를 설치하지 못했어요.";

class StagedExecutable {
 public:
  static Result<StagedExecutable> create(const std::filesystem::path& target);

  StagedExecutable(StagedExecutable&& other) noexcept;
  StagedExecutable& operator=(StagedExecutable&&) = delete;
  ~StagedExecutable();

  Status write(std::span<const uint8_t> bytes);
  // Flushes the file to disk, gives it the target's permissions and renames it over the target.
  Status commit();

  const std::filesystem::path& path() const { return path_; }

 private:
  StagedExecutable(std::filesystem::path target, std::filesystem::path path, int fd);
  void discard();

  std::filesystem::path target_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace pomizell::update
