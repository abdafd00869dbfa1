/*
 * Each check prints its line at once and adds to one of two running totals; the closing call turns
 * those totals into an exit code, 0 when nothing failed and 1 otherwise.
 */
#include "check_list.h"

#include <cstdio>

namespace pomizell::shell::win32::testing {

bool CheckList::check(bool held, std::string_view name, std::string_view detail) {
  (held ? passed_ : failed_) += 1;
  std::printf("%s %.*s", held ? "  ok  " : "  FAIL", static_cast<int>(name.size()), name.data());
  if (!held && !detail.empty()) {
    std::printf(" (%.*s)", static_cast<int>(detail.size()), detail.data());
  }
  std::printf("\n");
  // Flushed line by line, so that the results so far are out even if a later check crashes the
  // program.
  std::fflush(stdout);
  return held;
}

void CheckList::section(std::string_view name) {
  std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
}

int CheckList::finish() {
  std::printf("%d passed, %d failed\n", passed_, failed_);
  std::fflush(stdout);
  return failed_ == 0 ? 0 : 1;
}

}  // namespace pomizell::shell::win32::testing
