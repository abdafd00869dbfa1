// The capacity-1 channel between the notification service's callbacks and the thread.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "notifications/once_channel.h"

namespace pomizell::notifications {
namespace {

using namespace std::chrono_literals;

TEST(OnceChannel, CarriesOneMessageAndRefusesASecond) {
  auto [sender, receiver] = OnceChannel<int>::open();
  EXPECT_TRUE(sender.send(1));
  // Refused although nothing has been received yet: the first message fills the channel and is not
  // overwritten.
  EXPECT_FALSE(sender.send(2));
  Received<int> got = receiver.receive();
  ASSERT_EQ(got.end, ReceiveEnd::kReceived);
  EXPECT_EQ(*got.value, 1);
}

TEST(OnceChannel, ADroppedSenderClosesTheChannel) {
  auto [sender, receiver] = OnceChannel<int>::open();
  // The sender dies at the end of the thread's lambda, so receive may already be blocked and has
  // to be woken by the closing.
  std::thread drop([s = std::move(sender)]() mutable { auto gone = std::move(s); });
  EXPECT_EQ(receiver.receive().end, ReceiveEnd::kClosed);
  drop.join();
}

TEST(OnceChannel, AfterATimeOutTheSendFails) {
  auto [sender, receiver] = OnceChannel<int>::open();
  EXPECT_EQ(receiver.receive_for(10ms).end, ReceiveEnd::kTimedOut);
  // Tells the sender that its message will not be taken, since the receiver has given up.
  EXPECT_FALSE(sender.send(1));
}

TEST(OnceChannel, AMessageSentBeforeTheSenderGoesIsStillReceived) {
  auto [sender, receiver] = OnceChannel<int>::open();
  {
    // Destroyed before the receive below, so closing must not discard the waiting message.
    auto gone = std::move(sender);
    EXPECT_TRUE(gone.send(7));
  }
  Received<int> got = receiver.receive_for(1s);
  ASSERT_EQ(got.end, ReceiveEnd::kReceived);
  EXPECT_EQ(*got.value, 7);
}

}  // namespace
}  // namespace pomizell::notifications
