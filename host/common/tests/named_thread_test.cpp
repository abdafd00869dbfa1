/*
 * Puts real threads through spawn, pause and stop, and checks the answers, the time taken and what
 * is left afterwards. Threads report back through promises and an atomic. Where a thread captures
 * locals by reference, the test ends with a stop that waits for it, so those locals outlive their
 * use.
 */
#include "common/named_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "common/thread_name.h"

namespace pomizell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(NamedThread, RunsItsWorkUnderItsName) {
  std::promise<std::string> name;
  ASSERT_TRUE(spawn_named_thread("pomizell-test", [&] { name.set_value(current_thread_name()); }));
  EXPECT_EQ(name.get_future().get(), "pomizell-test");
  EXPECT_TRUE(stop_named_threads(5s));
}

TEST(NamedThread, APauseThatRunsItsTimeAnswersTrue) {
  std::promise<bool> answer;
  const auto started = Clock::now();
  ASSERT_TRUE(
      spawn_named_thread("pomizell-test", [&] { answer.set_value(pause_named_thread(20ms)); }));
  EXPECT_TRUE(answer.get_future().get());
  EXPECT_GE(Clock::now() - started, 20ms);
  EXPECT_TRUE(stop_named_threads(5s));
}

TEST(NamedThread, StoppingEndsALongPauseAtOnceAndWaitsForTheThread) {
  std::atomic<bool> paused_whole_time{true};
  std::promise<void> pausing;
  ASSERT_TRUE(spawn_named_thread("pomizell-test", [&] {
    pausing.set_value();
    paused_whole_time = pause_named_thread(60s);
  }));
  // The stop may now land just before the pause or during it; the pause has to answer false either
  // way.
  pausing.get_future().wait();
  const auto asked = Clock::now();
  EXPECT_TRUE(stop_named_threads(5s));
  EXPECT_LT(Clock::now() - asked, 2s);
  EXPECT_FALSE(paused_whole_time);
}

TEST(NamedThread, AThreadBusyBeyondTheLimitIsReportedAndNotWaitedFor) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Holds the shared future by value, because this thread outlasts the 50 ms stop and may still
  // run when the test's locals are gone.
  ASSERT_TRUE(spawn_named_thread("pomizell-test", [released] { released.wait(); }));
  const auto asked = Clock::now();
  EXPECT_FALSE(stop_named_threads(50ms));
  EXPECT_LT(Clock::now() - asked, 2s);
  release.set_value();
}

TEST(NamedThread, ThreadsStartedAfterAStopAreNotAskedToStop) {
  // Puts a fresh generation in place, so the pause below must run its full time.
  EXPECT_TRUE(stop_named_threads(5s));
  std::promise<bool> answer;
  ASSERT_TRUE(
      spawn_named_thread("pomizell-test", [&] { answer.set_value(pause_named_thread(5ms)); }));
  EXPECT_TRUE(answer.get_future().get());
  EXPECT_TRUE(stop_named_threads(5s));
}

TEST(NamedThread, WhatTheWorkHoldsIsGoneWhenTheStopReturns) {
  // The closure takes over the only strong reference, so watched expires only once the thread's
  // work has been destroyed, not merely returned.
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watched = held;
  ASSERT_TRUE(spawn_named_thread("pomizell-test",
                                 [held = std::move(held)] { (void)pause_named_thread(60s); }));
  EXPECT_TRUE(stop_named_threads(5s));
  EXPECT_TRUE(watched.expired());
}

TEST(NamedThread, OffANamedThreadAPauseSimplySleeps) {
  const auto started = Clock::now();
  EXPECT_TRUE(pause_named_thread(10ms));
  EXPECT_GE(Clock::now() - started, 10ms);
}

}  // namespace
}  // namespace pomizell
