// Stand-ins for downloaded builds of this machine, built beside the tests from
// self_check_program.cpp, each as the self-check meets it.
#pragma once

namespace pomizell::update::testing {

// Writes the line and exits 0, as the program does.
inline constexpr const char* kAnsweringProgram = POMIZELL_TEST_ANSWERING_PROGRAM;
// Writes the line and exits 1.
inline constexpr const char* kFailingProgram = POMIZELL_TEST_FAILING_PROGRAM;
// Answers only after a second.
inline constexpr const char* kLateProgram = POMIZELL_TEST_LATE_PROGRAM;
// Needs a library that the loader does not find.
inline constexpr const char* kMissingLibraryProgram = POMIZELL_TEST_MISSING_LIBRARY_PROGRAM;
// Names a program interpreter that does not exist.
inline constexpr const char* kMissingInterpreterProgram = POMIZELL_TEST_MISSING_INTERPRETER_PROGRAM;

}  // namespace pomizell::update::testing
