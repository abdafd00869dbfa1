// A small list of named checks for a test program that runs where no test framework is built:
// each check prints one line, and the closing line counts them.
#pragma once

#include <string>
#include <string_view>

namespace pomizell::shell::win32::testing {

class CheckList {
 public:
  // Records one check; returns whether it held, so that later checks can depend on it.
  bool check(bool held, std::string_view name, std::string_view detail = {});
  // Prints a group heading.
  void section(std::string_view name);
  // Prints "N passed, N failed" and gives the program's exit code.
  int finish();

 private:
  int passed_ = 0;
  int failed_ = 0;
};

}  // namespace pomizell::shell::win32::testing
