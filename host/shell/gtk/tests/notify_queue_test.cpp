// The queue of shows for the notification server: one Notify call at a time, in the order of the
// shows, and a show whose answer already went to its caller is never asked for.
#include "shell/gtk/notify_queue.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pomizell::shell::gtk {
namespace {

std::shared_ptr<PendingShow> pending(const std::string& title, std::vector<std::string>& answers) {
  ToastCallbacks callbacks;
  callbacks.on_shown = [&answers, title](const ShowAnswer&) { answers.push_back(title); };
  return std::make_shared<PendingShow>(Toast{title, ""}, std::move(callbacks));
}

TEST(NotifyQueueTest, StartsOneCallAtATimeInTheOrderOfTheShows) {
  std::vector<std::string> answers;
  NotifyQueue queue;
  queue.push({pending("first", answers), {}});
  queue.push({pending("second", answers), {}});

  auto first = queue.start_next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->pending->toast().title, "first");
  EXPECT_FALSE(queue.start_next()) << "the second waits while the first is in flight";

  queue.finished();
  auto second = queue.start_next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->pending->toast().title, "second");
}

TEST(NotifyQueueTest, DropsTheShowsWhoseAnswerWentOutWhileTheyWaited) {
  std::vector<std::string> answers;
  NotifyQueue queue;
  auto in_flight = pending("in flight", answers);
  auto timed_out = pending("timed out", answers);
  auto refused = pending("refused", answers);
  auto still_waiting = pending("still waiting", answers);
  for (const auto& show : {in_flight, timed_out, refused, still_waiting}) queue.push({show, {}});
  ASSERT_TRUE(queue.start_next());

  timed_out->answer({ShowAnswer::Kind::kNoAnswer, {}});
  refused->answer({ShowAnswer::Kind::kRefused, "아니요"});
  queue.finished();

  auto next = queue.start_next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->pending->toast().title, "still waiting");
  queue.finished();
  EXPECT_FALSE(queue.start_next());
  EXPECT_EQ(answers, (std::vector<std::string>{"timed out", "refused"})) << "each answered once";
}

}  // namespace
}  // namespace pomizell::shell::gtk
