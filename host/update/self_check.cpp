#include "update/self_check.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>

#include "common/unique_fd.h"

extern char** environ;

namespace pomizell::update {
namespace {

using Clock = std::chrono::steady_clock;

// The line and its newline, and a little room to see that nothing else followed.
constexpr size_t kAnswerLimit = kSelfCheckLine.size() + 64;
// How often a child that closed its output but has not yet exited is looked at again.
constexpr std::chrono::milliseconds kExitPollInterval{5};

Failure does_not_start() { return fail(std::string(kDoesNotStartHereText)); }

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Starts the program with the flag, its output on `output`; nothing when it cannot be started.
std::optional<pid_t> spawn_self_check(int file, int output) {
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  bool prepared =
      ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
      ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO) == 0;
  // The descriptor itself, so that the file run is the one checked, whatever its name now holds.
  std::string path = "/proc/self/fd/" + std::to_string(file);
  std::string name = "pomizell";
  std::string flag(kSelfCheckFlag);
  char* argv[] = {name.data(), flag.data(), nullptr};
  pid_t child = -1;
  if (prepared && ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ) != 0) {
    prepared = false;
  }
  ::posix_spawn_file_actions_destroy(&actions);
  if (!prepared) return std::nullopt;
  return child;
}

// What the child writes until it closes its output, up to the limit and the deadline.
std::string read_answer(int input, Clock::time_point deadline) {
  std::string answer;
  char buffer[256];
  while (answer.size() <= kAnswerLimit) {
    pollfd ready{input, POLLIN, 0};
    const int polled = ::poll(&ready, 1, milliseconds_until(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    const ssize_t got = ::read(input, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    answer.append(buffer, static_cast<size_t>(got));
  }
  return answer;
}

// The child's wait status once it has exited by the deadline; past it the child is killed, and
// reaped, and nothing is answered.
std::optional<int> exit_status_by(pid_t child, Clock::time_point deadline) {
  int status = 0;
  while (true) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) break;
    ::usleep(static_cast<useconds_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(kExitPollInterval).count()));
  }
  ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return std::nullopt;
}

}  // namespace

bool asks_for_self_check(std::span<const std::string_view> arguments) {
  return arguments.size() == 1 && arguments.front() == kSelfCheckFlag;
}

int answer_self_check(std::FILE* out) {
  const bool written = std::fprintf(out, "%s\n", std::string(kSelfCheckLine).c_str()) > 0;
  return written && std::fflush(out) == 0 ? 0 : 1;
}

Status check_answers_self_check(int file, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return does_not_start();
  UniqueFd reader(ends[0]);
  UniqueFd writer(ends[1]);
  const std::optional<pid_t> child = spawn_self_check(file, writer.get());
  writer.reset();
  if (!child) return does_not_start();
  const std::string answer = read_answer(reader.get(), deadline);
  const std::optional<int> status = exit_status_by(*child, deadline);
  const bool answered = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0 &&
                        answer == std::string(kSelfCheckLine) + "\n";
  if (!answered) return does_not_start();
  return {};
}

}  // namespace pomizell::update
