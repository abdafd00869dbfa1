/*
 * Starts the sync clock on a fake app, counts the requests it emits to all pages until three
 * arrive, then checks that its thread stops promptly.
 */
#include "app/sync_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/named_thread.h"
#include "shell/fake/fake_app.h"

namespace pomizell::app {
namespace {

using namespace std::chrono_literals;

std::size_t sync_requests(const shell::FakeApp& app) {
  std::size_t count = 0;
  for (const auto& event : app.emitted_to_all()) count += event.event == "desktop-sync-request";
  return count;
}

TEST(SyncClock, AsksEveryPageToSyncEachIntervalUntilTheProgramQuits) {
  shell::FakeApp app;
  ASSERT_TRUE(start_sync_clock(app, 20ms));
  // Three 20ms intervals take about 60ms; the 10s limit only keeps a silent clock from hanging the
  // loop.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (sync_requests(app) < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_GE(sync_requests(app), 3u);
  for (const auto& event : app.emitted_to_all()) EXPECT_TRUE(event.payload.is_null());

  // Quitting ends the clock's thread at once, after which the app may go.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(stop_named_threads(5s));
  // Tighter than the 5s allowed for stopping, so a slow stop fails even when it succeeds.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
}

}  // namespace
}  // namespace pomizell::app
