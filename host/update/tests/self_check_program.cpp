// A downloaded build as the self-check meets it: answers as the program does, unless built to
// exit with POMIZELL_TEST_SELF_CHECK_EXIT after the line, to answer only after
// POMIZELL_TEST_SELF_CHECK_DELAY_MS, or to need a library (POMIZELL_TEST_NEEDS_LIBRARY) that the
// build links and the loader never finds.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "update/self_check.h"

#ifdef POMIZELL_TEST_NEEDS_LIBRARY
extern "C" int pomizell_test_library_answer();
#endif

int main(int argc, char** argv) {
#ifdef POMIZELL_TEST_NEEDS_LIBRARY
  if (pomizell_test_library_answer() != 0) return 3;
#endif
  if (argc != 2 || argv[1] != pomizell::update::kSelfCheckFlag) return 2;
#ifdef POMIZELL_TEST_SELF_CHECK_DELAY_MS
  std::this_thread::sleep_for(std::chrono::milliseconds(POMIZELL_TEST_SELF_CHECK_DELAY_MS));
#endif
  std::printf("%s\n", std::string(pomizell::update::kSelfCheckLine).c_str());
#ifdef POMIZELL_TEST_SELF_CHECK_EXIT
  return POMIZELL_TEST_SELF_CHECK_EXIT;
#else
  return 0;
#endif
}
