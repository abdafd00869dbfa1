// A build's proof that it starts on this machine. Run with kSelfCheckFlag as its one argument, the
// program writes kSelfCheckLine on its standard output and exits 0 before it touches a display, a
// bus, a lock or a file. The updater asks it of a staged build before the rename: a build that the
// loader cannot start here (a library this machine lacks, newer symbol versions, an interpreter
// that does not exist) passes every check of its format, and renamed over the program it would
// leave nothing to update back from.
#pragma once

#include <chrono>
#include <cstdio>
#include <span>
#include <string_view>

#include "common/result.h"
#include "update/update_texts.h"

namespace pomizell::update {

inline constexpr std::string_view kSelfCheckFlag = "--self-check";
inline constexpr std::string_view kSelfCheckLine = "pomizell self-check: ok";
// A healthy start to `main` takes tens of milliseconds, and many times that on a machine that
// starts everything at once after a login or faults the image in from a slow disk. Ten seconds is
// far beyond any of those and still short enough that an install does not seem to hang.
inline constexpr std::chrono::milliseconds kSelfCheckLimit{10'000};

// Whether the arguments after the program's name ask for the self-check: the flag alone.
bool asks_for_self_check(std::span<const std::string_view> arguments);

// The program's side: writes the line to `out`; answers the exit code.
int answer_self_check(std::FILE* out);

// Runs the program that `file` (an open descriptor of it, and no descriptor open for writing)
// holds, with the flag, its standard input empty and its standard output read here. Succeeds only
// when it writes exactly the line and exits 0 within `limit`; a child still running then is
// killed. Fails with kDoesNotStartHereText.
Status check_answers_self_check(int file, std::chrono::milliseconds limit = kSelfCheckLimit);

}  // namespace pomizell::update
