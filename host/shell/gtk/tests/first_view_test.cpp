// Work held for the main window's first view: it waits for the view, runs in the order it came,
// runs at once once the view is shown, and a first load that never ends holds it only so long.
#include "shell/gtk/first_view.h"

#include <glib.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pomizell::shell::gtk {
namespace {

using namespace std::chrono_literals;

// Runs the default main context, where the UI timers live, until `done` or the deadline.
template <class Done>
void iterate_until(Done done, std::chrono::milliseconds deadline = 2s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done() && std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, FALSE);
}

TEST(FirstViewTest, WorkWaitsForTheViewThenRunsInOrderAndLaterWorkRunsAtOnce) {
  FirstView first_view;
  std::vector<std::string> ran;
  first_view.wait();
  first_view.after([&] { ran.push_back("tray"); });
  first_view.after([&] {
    ran.push_back("second");
    first_view.after([&] { ran.push_back("asked for by the second"); });
  });
  EXPECT_TRUE(ran.empty());

  first_view.shown();
  EXPECT_EQ(ran, (std::vector<std::string>{"tray", "second", "asked for by the second"}));
  first_view.shown();
  EXPECT_EQ(ran.size(), 3u) << "a later load of the main window runs nothing again";
  first_view.after([&] { ran.push_back("after the view"); });
  EXPECT_EQ(ran.back(), "after the view");
}

TEST(FirstViewTest, AFirstLoadThatNeverEndsHoldsTheWorkOnlyForTheLongestWait) {
  struct Case {
    const char* name;
    bool shown_early;
  } cases[] = {{"never shown", false}, {"shown before the wait ends", true}};
  for (const Case& c : cases) {
    FirstView first_view;
    int runs = 0;
    first_view.wait(20ms);
    first_view.after([&] { ++runs; });
    if (c.shown_early) first_view.shown();
    iterate_until([&] { return runs > 0; });
    EXPECT_EQ(runs, 1) << c.name;
    // The wait's end, had it been left armed, would have come by now.
    iterate_until([] { return false; }, 60ms);
    EXPECT_EQ(runs, 1) << c.name;
  }
}

}  // namespace
}  // namespace pomizell::shell::gtk
