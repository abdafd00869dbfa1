// Timestamped marks along the start-up path, read by the start-up benchmark through the test
// build's control channel. Off unless the test build switches it on; then any thread may mark
// (a mutex guards the list, taken only for the push).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pomizell::startup_trace {

struct Mark {
  std::string what;
  double at_ms;  // wall-clock time, milliseconds since the epoch
};

void enable();
bool enabled();
// Records `what` with the current time; does nothing while the trace is off.
void mark(std::string_view what);
std::vector<Mark> marks();
// `listener` hears every later mark on the thread that made it, after the mark is in the list.
// Set it once, before any thread marks.
void set_listener(std::function<void(const Mark&)> listener);

}  // namespace pomizell::startup_trace
