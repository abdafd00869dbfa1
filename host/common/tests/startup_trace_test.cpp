#include "common/startup_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pomizell {
namespace {

// The listener hears each mark once it is in the list, so that it can hand on the whole trace so
// far (the test build does so at every finished load); nothing is heard while the trace is off.
TEST(StartupTrace, TheListenerHearsEachMarkWithTheTraceSoFar) {
  std::vector<std::pair<std::string, size_t>> heard;
  startup_trace::set_listener([&heard](const startup_trace::Mark& mark) {
    heard.emplace_back(mark.what, startup_trace::marks().size());
  });
  startup_trace::mark("before the trace is on");
  startup_trace::enable();
  startup_trace::mark("main");
  startup_trace::mark("load finished main");
  startup_trace::set_listener(nullptr);
  startup_trace::mark("after the listener");

  const std::vector<std::pair<std::string, size_t>> expected = {{"main", 1},
                                                                {"load finished main", 2}};
  EXPECT_EQ(heard, expected);
  const std::vector<startup_trace::Mark> marks = startup_trace::marks();
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks.back().what, "after the listener");
  EXPECT_LE(marks[0].at_ms, marks[1].at_ms);
}

}  // namespace
}  // namespace pomizell
